/*
 * Holds the search criteria and turns them into a paged list of archives. The setters only store a
 * value and signal its change; a search starts when loadPage() or reloadSearch() is called, which
 * reads the criteria, asks the server and fills the list in batches on the UI thread. One load
 * runs at a time, guarded by m_busy, and a scope guard restores the controls however it ends.
 * Coroutines hold a guarded pointer or copies of the services across waits, since the view model
 * may be destroyed meanwhile. Clicks and random picks open tabs, and deletion messages remove
 * archives from the list.
 */
#include "Shared/ViewModels/SearchResultsViewModel.h"

#include "Shared/Extensions/ScopeGuard.h"
#include "Shared/Extensions/ThreadExtensions.h"
#include "Shared/Messages/DeleteArchiveMessage.h"
#include "Shared/Messages/Messenger.h"
#include "Shared/Models/Main/ArchiveSearch.h"
#include "Shared/Models/Main/ServerInfo.h"
#include "Shared/Models/Main/TagStats.h"
#include "Shared/Models/Main/TankoubonsItem.h"
#include "Shared/Providers/SearchProvider.h"
#include "Shared/Providers/TankoubonsProvider.h"
#include "Shared/Services/ApiService.h"
#include "Shared/Services/ArchivesService.h"
#include "Shared/Services/IDispatcherService.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/TabsService.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "Shared/ViewModels/Items/ArchiveListModel.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

namespace Tavrel::Shared::ViewModels {

using Models::Main::Archive;

namespace {

// The archives looked up and added to the list in one turn of the UI thread: first a server's usual page, then
// twice as many each time, up to what the UI thread gets through in a few milliseconds.
constexpr qsizetype firstBatch = 128;
constexpr qsizetype lastBatch = 1024;

// An even draw from 0 to bound less one. The generator takes 32 bits, so a larger bound is cut to
// that range. The bound must be positive; openRandom() turns an empty index away first.
qsizetype evenIndex(qsizetype bound)
{
    const auto highest = static_cast<quint32>(std::min<qsizetype>(bound, std::numeric_limits<quint32>::max()));
    return static_cast<qsizetype>(QRandomGenerator::global()->bounded(highest));
}

// The `count` heaviest tags, the heaviest first and of equal weights the one listed first. Only the kept ones
// are ordered: a big library has hundreds of thousands of tags and shows a few dozen.
QStringList heaviestTags(const QList<Models::Main::TagStats> &tags, int count)
{
    // Indices are sorted instead of the tags, which spares moving the records and keeps each tag's
    // listed position for breaking ties.
    std::vector<qsizetype> order(static_cast<std::size_t>(tags.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    // Limits the count to what exists: a negative count keeps none, one above the list's size
    // keeps all.
    const auto kept = static_cast<std::ptrdiff_t>(std::min<qsizetype>(std::max(count, 0), tags.size()));
    std::partial_sort(order.begin(), order.begin() + kept, order.end(), [&tags](qsizetype a, qsizetype b) {
        const int left = tags.at(a).weight;
        const int right = tags.at(b).weight;
        // partial_sort does not keep the order of equal elements, so the position decides. Weights
        // 5, 9, 5 with a count of 2 give the tags at positions 1 and 0.
        return left != right ? left > right : a < b;
    });
    QStringList heaviest;
    heaviest.reserve(kept);
    for (auto it = order.cbegin(); it != order.cbegin() + kept; ++it)
        heaviest << tags.at(*it).getNamespacedTag();
    return heaviest;
}

} // namespace

SearchResultsViewModel::SearchResultsViewModel(std::shared_ptr<Services::SettingsService> settings,
                                               std::shared_ptr<Services::ArchivesService> archives,
                                               std::shared_ptr<Services::IDispatcherService> dispatcher,
                                               std::shared_ptr<Services::ApiService> api,
                                               std::shared_ptr<Services::TabsService> tabs, QObject *parent)
    : QObject(parent),
      m_settings(std::move(settings)),
      m_archives(std::move(archives)),
      m_dispatcher(std::move(dispatcher)),
      m_api(std::move(api)),
      m_tabs(std::move(tabs)),
      m_archiveList(new Items::ArchiveListModel(this)),
      m_sortBy(new QStringListModel(this)),
      m_suggestions(new Items::TextListModel(this)),
      m_suggestedTags(new QStringListModel(this)),
      m_customArchiveCheck([](const Models::Main::ArchiveIdOnly &) { return true; }),
      m_randomIndex(evenIndex)
{
    // The archive and settings services may be null here; the lists then stay empty and the
    // defaults apply.
    QList<Models::Main::TagStats> tags;
    if (m_archives) {
        m_sortBy->setStringList(m_archives->namespaces());
        tags = m_archives->tagStats();
    }

    int maxSuggested = defaultMaxSuggestedTags;
    if (m_settings) {
        // Needs the key list filled above. A default key that is not in it gives -1, which sorts
        // by title.
        m_sortByIndex = static_cast<int>(m_sortBy->stringList().indexOf(m_settings->sortByDefault()));
        m_orderBy = m_settings->orderByDefault();
        maxSuggested = std::max(m_settings->maxSuggestedTags(), 0);
        m_archiveStyle = m_settings->archiveStyle();
    }

    m_suggestedTags->setStringList(heaviestTags(tags, maxSuggested));

    Messages::Messenger::defaultInstance().registerRecipient<Messages::DeleteArchiveMessage>(
        this, [](SearchResultsViewModel &self, const Messages::DeleteArchiveMessage &message) { self.receive(message); });
}

// Cancels a search still waiting for its answer and leaves the messenger, which must not call a
// recipient that is gone.
SearchResultsViewModel::~SearchResultsViewModel()
{
    m_searchCancellation.cancel();
    Messages::Messenger::defaultInstance().unregisterAll(this);
}

void SearchResultsViewModel::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
}

// Stores the whole record even when the id is the same, so other changed fields are kept, but
// signals only a change of id.
void SearchResultsViewModel::setCategory(const Models::Main::Category &category)
{
    const bool idChanged = m_category.id != category.id;
    m_category = category;
    if (idChanged)
        Q_EMIT categoryIdChanged();
}

// Knows only the id, so the other fields return to their defaults. Setting the id already held
// keeps the full record that setCategory() stored.
void SearchResultsViewModel::setCategoryId(const QString &id)
{
    if (m_category.id == id)
        return;
    Models::Main::Category category;
    category.id = id;
    m_category = category;
    Q_EMIT categoryIdChanged();
}

void SearchResultsViewModel::setSortByIndex(int index)
{
    // Anything that names no offered key sorts by title.
    if (index < -1 || index >= m_sortBy->rowCount())
        index = -1;
    if (m_sortByIndex == index)
        return;
    m_sortByIndex = index;
    Q_EMIT sortByIndexChanged();
}

// The key sent to the server. An index outside the list, -1 included, falls back to the title.
QString SearchResultsViewModel::sortKey() const
{
    const QStringList keys = m_sortBy->stringList();
    if (m_sortByIndex < 0 || m_sortByIndex >= keys.size())
        return QStringLiteral("title");
    return keys.at(m_sortByIndex);
}

void SearchResultsViewModel::setOrderBy(Models::Order order)
{
    if (m_orderBy == order)
        return;
    m_orderBy = order;
    Q_EMIT orderByChanged();
}

void SearchResultsViewModel::setNewOnly(bool newOnly)
{
    if (m_newOnly == newOnly)
        return;
    m_newOnly = newOnly;
    Q_EMIT newOnlyChanged();
}

void SearchResultsViewModel::setUntaggedOnly(bool untaggedOnly)
{
    if (m_untaggedOnly == untaggedOnly)
        return;
    m_untaggedOnly = untaggedOnly;
    Q_EMIT untaggedOnlyChanged();
}

void SearchResultsViewModel::setPage(int page)
{
    if (m_page == page)
        return;
    m_page = page;
    Q_EMIT pageChanged();
}

int SearchResultsViewModel::pageSize() const
{
    const std::shared_ptr<const Models::Main::ServerInfo> info = m_api ? m_api->serverInfo() : nullptr;
    // Without server information, or with a size below 1, the default applies, so a search never
    // asks for an empty page.
    if (!info || info->archives_per_page < 1)
        return defaultPageSize;
    return info->archives_per_page;
}

// Rounds up and never falls below one page: 101 archives at 50 a page make 3 pages, and none at
// all still make 1.
int SearchResultsViewModel::totalPages() const
{
    const double pages = std::ceil(static_cast<double>(m_totalArchives) / m_totalsPageSize);
    return std::max(static_cast<int>(pages), 1);
}

void SearchResultsViewModel::setTotals(int total, int askedPageSize)
{
    // Measured before either value changes, because the page size alone can alter the count: 100
    // archives at 100 a page are 1 page, at 50 they are 2, with the total unchanged.
    const int pagesBefore = totalPages();
    const bool totalChanged = m_totalArchives != total;
    m_totalArchives = total;
    // Divides in totalPages(), so it must not be 0.
    m_totalsPageSize = std::max(askedPageSize, 1);
    if (totalChanged)
        Q_EMIT totalArchivesChanged();
    if (totalPages() != pagesBefore)
        Q_EMIT totalPagesChanged();
}

void SearchResultsViewModel::setLoadingArchives(bool loading)
{
    if (m_loadingArchives == loading)
        return;
    m_loadingArchives = loading;
    Q_EMIT loadingArchivesChanged();
}

// Whether the controls are enabled is a derived answer, so it is read before and after the change
// and signalled only if it differs. Anything that feeds controlsEnabled() should be changed
// through here.
template<typename Change>
void SearchResultsViewModel::changingControls(Change change)
{
    const bool before = controlsEnabled();
    change();
    if (controlsEnabled() != before)
        Q_EMIT controlsEnabledChanged();
}

void SearchResultsViewModel::setRefreshOnErrorButton(bool value)
{
    if (m_refreshOnErrorButton == value)
        return;
    changingControls([&] { m_refreshOnErrorButton = value; });
    Q_EMIT refreshOnErrorButtonChanged();
}

void SearchResultsViewModel::setControlsEnabled(bool value)
{
    changingControls([&] { m_controlsEnabled = value; });
}

void SearchResultsViewModel::setArchiveStyle(Models::ArchiveStyle style)
{
    if (m_archiveStyle == style)
        return;
    m_archiveStyle = style;
    Q_EMIT archiveStyleChanged();
}

// An empty check is replaced by one that accepts everything, so loadPage() can call it without
// testing.
void SearchResultsViewModel::setCustomArchiveCheck(ArchiveCheck check)
{
    if (check)
        m_customArchiveCheck = std::move(check);
    else
        m_customArchiveCheck = [](const Models::Main::ArchiveIdOnly &) { return true; };
}

// Every call uses up a handle, even for an empty handler that is not stored; removing such a
// handle then simply finds nothing.
int SearchResultsViewModel::addRefreshHandler(RefreshHandler handler)
{
    const int handle = m_nextRefreshHandle++;
    if (handler)
        m_refreshHandlers.emplace(handle, std::move(handler));
    return handle;
}

void SearchResultsViewModel::removeRefreshHandler(int handle)
{
    m_refreshHandlers.erase(handle);
}

void SearchResultsViewModel::setRandomIndex(RandomIndex random)
{
    m_randomIndex = random ? std::move(random) : RandomIndex(evenIndex);
}

Models::SearchState SearchResultsViewModel::searchState() const
{
    // No chosen key is saved as an empty string rather than as the title fallback, which lets
    // restoreState() turn it back into -1.
    const QString sortBy = m_sortByIndex == -1 ? QString() : sortKey();
    return Models::SearchState(m_query, m_page, m_newOnly, m_untaggedOnly, sortBy, m_orderBy, m_category.id);
}

// Restores the criteria only: it neither sets the page nor searches, so the caller passes
// state.page to a load itself. A saved key that is no longer offered becomes -1.
void SearchResultsViewModel::restoreState(const Models::SearchState &state)
{
    setQuery(state.query);
    setNewOnly(state.newOnly);
    setUntaggedOnly(state.untagged);
    setOrderBy(state.orderBy);
    setSortByIndex(state.sortBy.isEmpty() ? -1 : static_cast<int>(m_sortBy->stringList().indexOf(state.sortBy)));
    setCategoryId(state.category);
}

// Loads one page, counted from 0, in place of the current list. A call during a running load is
// dropped, not queued.
QCoro::Task<> SearchResultsViewModel::loadPage(int page, bool refresh)
{
    if (m_busy)
        co_return;
    // The server reads a negative start as "every archive": a page before the first is the first.
    page = std::max(page, 0);
    const QPointer<SearchResultsViewModel> self(this);
    // Whichever way the load ends (a throwing refresh handler included), the flag is released and the controls
    // come back, so the list is never stuck disabled. A load that did not get to its end offers the refresh button.
    bool finished = false;
    m_busy = true;
    const Extensions::ScopeGuard scope(this, [this, &finished] {
        if (!finished)
            setRefreshOnErrorButton(true);
        setLoadingArchives(false);
        setControlsEnabled(true);
        // Released last: the setters above emit signals, and a load that one of their slots asks
        // for is still refused.
        m_busy = false;
    });

    setControlsEnabled(false);
    setRefreshOnErrorButton(false);
    setLoadingArchives(true);
    // Emptied before the request, so a failed search leaves an empty list with the refresh button
    // rather than results of older criteria.
    m_archiveList->clear();

    if (refresh && !m_refreshHandlers.empty()) {
        // Copied first, because a handler may add or remove handlers while it is awaited, which
        // would disturb a walk over the map.
        std::vector<RefreshHandler> handlers;
        for (const auto &[handle, handler] : m_refreshHandlers)
            handlers.push_back(handler);
        for (const RefreshHandler &handler : handlers) {
            co_await handler();
            // Any wait may outlive the view model, so members are touched only after this test;
            // the same holds for the waits below.
            if (!self)
                co_return;
        }
    }

    // Own references keep both services alive through the waits, even if the view model that
    // shares them goes.
    const std::shared_ptr<Services::ArchivesService> archives = m_archives;
    const std::shared_ptr<Services::IDispatcherService> dispatcher = m_dispatcher;
    // Fixed before the request and reused for the totals: the server information may change during
    // the wait, and the page count must match the size that was asked for.
    const int size = pageSize();
    // The criteria are read here, after the refresh handlers, so what those changed is already
    // part of the search.
    const std::optional<Models::Main::ArchiveSearch> answer = co_await Providers::SearchProvider::search(
        size, page, m_query, m_category.id, m_newOnly, m_untaggedOnly, sortKey(), m_orderBy, m_searchCancellation);
    if (!self)
        co_return;
    if (!answer)
        co_return; // the scope shows the refresh button

    // Totals and page change only once an answer is there; a failed load keeps the previous ones.
    setTotals(answer->recordsFiltered, size);
    setPage(page);
    // The archives reach the list in batches, so a view lays out a large result a few times rather than once per
    // archive, and the first cards still show at once. What is found is shown before a lookup waits on the server.
    QList<Archive> found;
    qsizetype batch = firstBatch;
    const auto show = [&]() -> QCoro::Task<> {
        if (found.isEmpty())
            co_return;
        // Built outside the co_await: g++ 12 destroys a lambda's captures twice when the lambda is a
        // temporary of the awaited expression.
        Services::IDispatcherService::Action add = [self, shown = std::exchange(found, {})] {
            if (self)
                self->m_archiveList->appendAll(shown);
        };
        QCoro::Task<> adding = dispatcher->runAsync(std::move(add));
        co_await std::move(adding);
        // The limit grows only after a batch was really shown: 128, 256, 512, then 1024 for the
        // rest.
        batch = std::min(batch * 2, lastBatch);
    };
    for (const Models::Main::ArchiveIdOnly &hit : answer->data) {
        // Tested before the lookup, so a rejected hit costs none. The total still counts it, as it
        // comes from the server.
        if (!m_customArchiveCheck(hit))
            continue;
        QCoro::Task<std::optional<Archive>> lookup = archives->getOrAddArchive(hit.arcid);
        // An unfinished lookup means a wait, so what was found is shown first; otherwise found
        // archives gather until the batch is full. With 40 gathered and the next one not ready,
        // those 40 appear before the wait.
        if (!lookup.isReady() || found.size() >= batch) {
            co_await show();
            if (!self)
                co_return;
        }
        std::optional<Archive> archive = co_await std::move(lookup);
        if (!self)
            co_return;
        // A hit whose archive cannot be had is left out, and the load goes on.
        if (archive)
            found.append(std::move(*archive));
    }
    // Shows the last, partly filled batch.
    co_await show();
    if (!self)
        co_return;
    // Set only once the last batch is in the list; each earlier return leaves it false and so
    // brings up the refresh button.
    finished = true;
}

QCoro::Task<> SearchResultsViewModel::reloadSearch(bool refresh)
{
    return loadPage(0, refresh);
}

// Takes the archive by value, since a reference could dangle while the request is awaited.
QCoro::Task<> SearchResultsViewModel::itemClick(Archive archive, bool select)
{
    if (!archive.isTank()) {
        m_archives->openTab(archive, select, m_archiveList->archives());
        co_return;
    }
    // After the wait only this copy is used, no member, so the tab still opens if the view model
    // was destroyed meanwhile.
    const std::shared_ptr<Services::TabsService> tabs = m_tabs;
    const std::optional<Models::Main::TankoubonsItem> tankoubon =
        co_await Providers::TankoubonsProvider::getTankoubon(archive.arcid, -1);
    // Without an answer the request has told the user already; there is nothing to open.
    if (!tankoubon || !tabs)
        co_return;
    tabs->openTab(Models::Tab::Tankoubon, select, {QVariant::fromValue(tankoubon->result)});
}

// Draws from the service's whole index, not from the current results.
void SearchResultsViewModel::openRandom()
{
    if (!m_archives)
        return;
    const std::shared_ptr<const Services::ArchivesService::Index> index = m_archives->archives();
    if (!index || index->isEmpty())
        return;
    const qsizetype size = index->size();
    // A replaced random function may return any number, so it is brought into the index: with 3
    // archives a drawn 7 becomes 2. The size is at least 1 here, which keeps the bounds in order.
    const qsizetype drawn = std::clamp<qsizetype>(m_randomIndex(size), 0, size - 1);
    m_archives->openTab(*std::next(index->cbegin(), drawn), true, std::nullopt);
}

void SearchResultsViewModel::receive(const Messages::DeleteArchiveMessage &message)
{
    // The message may come from another thread, while the list belongs to this one. The archive is
    // copied into the call because the message may be gone when it runs.
    Extensions::ThreadExtensions::runOnThreadOf(this,
                                                [this, archive = message.value()] { m_archiveList->remove(archive); });
}

void SearchResultsViewModel::loadPageCommand(int page)
{
    DetachedCommand::run(loadPage(page, false), QStringLiteral("loadPage"));
}

void SearchResultsViewModel::reloadSearchCommand(bool refresh)
{
    DetachedCommand::run(reloadSearch(refresh), QStringLiteral("reloadSearch"));
}

void SearchResultsViewModel::itemClickCommand(int row, bool select)
{
    // The view may still send a row that a new search or a deletion has removed; such a click is
    // ignored.
    if (row < 0 || row >= m_archiveList->count())
        return;
    DetachedCommand::run(itemClick(m_archiveList->at(row), select), QStringLiteral("itemClick"));
}

void SearchResultsViewModel::openRandomCommand()
{
    openRandom();
}

} // namespace Tavrel::Shared::ViewModels
