#include "Ui/Views/Controls/ArchiveList.h"

#include "Shared/Extensions/FutureExtensions.h"
#include "Shared/Extensions/PoolTask.h"
#include "Shared/Models/Main/Category.h"
#include "Shared/Models/Main/ServerInfo.h"
#include "Shared/Providers/CategoriesProvider.h"
#include "Shared/Services/ApiService.h"
#include "Shared/Services/ArchivesService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "Shared/ViewModels/Items/ArchiveListModel.h"
#include "Ui/Views/Items/GenericArchiveItem.h"

#include <QFuture>
#include <QJSEngine>
#include <QPointer>
#include <QStringListModel>

#include <utility>

namespace Tavrel::Ui::Views::Controls {

using Shared::Models::Order;
using Shared::Models::SearchState;
using Shared::Models::SearchTabState;
using Shared::Services::Service;
using Shared::ViewModels::SearchResultsViewModel;

namespace {

ArchiveList::Dependencies resolved()
{
    return {Service::resolve<SearchResultsViewModel>(), Service::resolve<Shared::Services::ArchivesService>(),
            Service::resolve<Shared::Services::ApiService>(), Service::resolve<Shared::Services::SettingsService>()};
}

std::shared_ptr<const TagSuggestionIndex> makeSuggestionIndex(QList<Shared::Models::Main::TagStats> tags)
{
    return std::make_shared<const TagSuggestionIndex>(std::move(tags));
}

// A hundred thousand tags take the thread that frees them milliseconds, which the UI thread cannot spare.
void releaseOffTheUiThread(std::shared_ptr<const TagSuggestionIndex> index)
{
    if (index)
        Shared::Extensions::PoolTask::run(
            [](std::shared_ptr<const TagSuggestionIndex> held) { held.reset(); }, std::move(index));
}

} // namespace

ArchiveList::ArchiveList(QObject *parent) : ArchiveList(resolved(), parent) {}

ArchiveList::ArchiveList(Dependencies dependencies, QObject *parent)
    : QObject(parent),
      m_data(std::move(dependencies.data)),
      m_archives(std::move(dependencies.archives)),
      m_api(std::move(dependencies.api)),
      m_settings(std::move(dependencies.settings))
{
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(m_data.get(), QJSEngine::CppOwnership);
    // The combo box writes the index two-way; a new index is a new search once the list is loaded (what a saved
    // search wrote before does not count).
    connect(m_data.get(), &SearchResultsViewModel::sortByIndexChanged, this, &ArchiveList::sortIndexChanged);
}

ArchiveList::~ArchiveList()
{
    if (m_data)
        m_data->suggestions()->clear();
    releaseOffTheUiThread(std::move(m_suggestionIndex));
}

void ArchiveList::search(const QString &query)
{
    m_query = query;
    m_data->setQuery(query);
    setSearchText(query);
}

void ArchiveList::search(const SearchState &state)
{
    m_savedSearch = state;
    search(state.query);
    m_data->setNewOnly(state.newOnly);
    m_data->setUntaggedOnly(state.untagged);
    // "" (title order) is no entry of the list, so it too becomes -1.
    m_data->setSortByIndex(static_cast<int>(m_data->sortBy()->stringList().indexOf(state.sortBy)));
    m_data->setOrderBy(state.orderBy);
}

QCoro::Task<> ArchiveList::handleSearch(bool refresh)
{
    m_data->setQuery(m_query);
    return m_data->reloadSearch(refresh);
}

QCoro::Task<> ArchiveList::refresh()
{
    return handleSearch(true);
}

std::shared_ptr<SearchTabState> ArchiveList::tabState() const
{
    if (m_savedSearch)
        return std::make_shared<SearchTabState>(*m_savedSearch);
    return std::make_shared<SearchTabState>(m_data->searchState());
}

void ArchiveList::setOnLoad(LoadHandler handler)
{
    m_onLoad = std::move(handler);
}

QCoro::Task<> ArchiveList::firstLoad()
{
    if (m_loaded)
        co_return;
    m_loaded = true;
    const Order order = m_settings ? m_settings->orderByDefault() : Order::Ascending;
    m_ascendingMarked = order == Order::Ascending;
    m_descendingMarked = order == Order::Descending;
    Q_EMIT orderMarksChanged();

    const QPointer<ArchiveList> self(this);
    // The data outlives this list's frame only through the shared pointer.
    const std::shared_ptr<SearchResultsViewModel> data = m_data;
    if (m_onLoad) {
        const LoadHandler handler = m_onLoad;
        QCoro::Task<> loading = handler();
        co_await std::move(loading);
        if (!self)
            co_return;
    }
    if (m_savedSearch && !m_savedSearch->category.isEmpty()) {
        QCoro::Task<std::optional<Shared::Models::Main::Category>> fetching =
            Shared::Providers::CategoriesProvider::getCategory(m_savedSearch->category);
        const std::optional<Shared::Models::Main::Category> category = co_await std::move(fetching);
        if (!self)
            co_return;
        // A category the server does not return leaves the search as it was.
        if (category)
            data->setCategory(*category);
    }
    const int page = m_savedSearch ? m_savedSearch->page : 0;
    QCoro::Task<> paging = data->loadPage(page, false);
    co_await std::move(paging);
    if (!self)
        co_return;
    m_savedSearch.reset();
    m_firstLoadDone = true;
    Q_EMIT firstLoadDoneChanged();
}

void ArchiveList::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
    if (text.isEmpty() && !m_query.isEmpty()) {
        m_query.clear();
        start(handleSearch(false), QStringLiteral("searching for everything"));
    }
}

void ArchiveList::setRandomVisible(bool visible)
{
    if (m_randomVisible == visible)
        return;
    m_randomVisible = visible;
    Q_EMIT randomVisibleChanged();
}

void ArchiveList::setArchiveStyleButtonVisibility(bool visible)
{
    if (m_archiveStyleButtonVisibility == visible)
        return;
    m_archiveStyleButtonVisibility = visible;
    Q_EMIT archiveStyleButtonVisibilityChanged();
}

TagSuggestions ArchiveList::suggestionsFor(const QString &text, const QList<Shared::Models::Main::TagStats> &tags,
                                           const QStringList &excludedNamespaces)
{
    return suggestionsFor(text, TagSuggestionIndex(tags), excludedNamespaces);
}

TagSuggestions ArchiveList::suggestionsFor(const QString &text, const TagSuggestionIndex &tags,
                                           const QStringList &excludedNamespaces)
{
    if (text.isEmpty())
        return {};
    const qsizetype comma = text.lastIndexOf(QLatin1Char(','));
    const QString prefix = comma < 0 ? QString() : text.left(comma);
    const QString fragment = (comma < 0 ? text : text.mid(comma + 1)).trimmed();
    const QString lead = prefix.isEmpty() ? QString() : prefix + QStringLiteral(", ");
    return tags.suggestions(fragment, lead, excludedNamespaces);
}

void ArchiveList::fillSuggestions(const QString &text)
{
    m_suggestionText = text;
    m_data->suggestions()->clear();
    if (text.isEmpty() || !m_archives)
        return;
    const QList<Shared::Models::Main::TagStats> tags = m_archives->tagStats();
    const bool building = !m_suggestionsBuiltFrom.isEmpty() && m_suggestionsBuiltFrom.size() == tags.size()
                          && m_suggestionsBuiltFrom.constData() == tags.constData();
    if ((!m_suggestionIndex || !m_suggestionIndex->isFor(tags)) && !building)
        start(buildSuggestionIndex(tags), QStringLiteral("making the tag suggestions"));
    showSuggestions(text);
}

bool ArchiveList::suggestionIndexReady() const
{
    return m_suggestionIndex && m_archives && m_suggestionIndex->isFor(m_archives->tagStats());
}

void ArchiveList::showSuggestions(const QString &text)
{
    if (!m_suggestionIndex)
        return;
    const std::shared_ptr<const Shared::Models::Main::ServerInfo> info = m_api ? m_api->serverInfo() : nullptr;
    const QStringList excluded = info ? info->excluded_namespaces : Shared::Models::Main::ServerInfo().excluded_namespaces;
    offer(suggestionsFor(text, *m_suggestionIndex, excluded), *m_data->suggestions());
}

void ArchiveList::offer(TagSuggestions suggestions, Shared::ViewModels::Items::TextListModel &list)
{
    // The popup asks for the rows it shows: the texts of the others are never made.
    const qsizetype count = suggestions.size();
    list.setTexts(count, [offered = std::move(suggestions)](qsizetype row) { return offered.at(row); });
}

QCoro::Task<> ArchiveList::buildSuggestionIndex(QList<Shared::Models::Main::TagStats> tags)
{
    QPointer self(this);
    const quint64 generation = ++m_suggestionBuildsStarted;
    m_suggestionsBuiltFrom = tags;
    // A function and an argument, not a capturing lambda: g++ 12 destroys a lambda made inside a co_await
    // expression twice.
    QFuture<std::shared_ptr<const TagSuggestionIndex>> making =
        Shared::Extensions::PoolTask::run(&makeSuggestionIndex, std::move(tags));
    std::shared_ptr<const TagSuggestionIndex> made =
        co_await Shared::Extensions::FutureExtensions::takeResult(std::move(making));
    if (!self) {
        releaseOffTheUiThread(std::move(made));
        co_return;
    }
    if (generation == m_suggestionBuildsStarted)
        m_suggestionsBuiltFrom.clear();
    // One started later may have been handed over already.
    if (generation < m_suggestionIndexGeneration) {
        releaseOffTheUiThread(std::move(made));
        co_return;
    }
    m_suggestionIndexGeneration = generation;
    // The box's rows share the old index's tags: let go of them first, so that its tags go with it off this thread.
    m_data->suggestions()->clear();
    releaseOffTheUiThread(std::exchange(m_suggestionIndex, std::move(made)));
    // The statistics may have changed again meanwhile: the next keystroke makes the next index.
    if (!m_suggestionText.isEmpty())
        fillSuggestions(m_suggestionText);
}

void ArchiveList::submitSearch(const QString &text)
{
    // The query first: the box showing the text then has nothing to search again.
    m_query = text;
    setSearchText(text);
    start(handleSearch(false), QStringLiteral("searching"));
}

void ArchiveList::clearSearch()
{
    // Emptying the box searches for everything when a search for some text is shown.
    setSearchText(QString());
    m_query.clear();
}

void ArchiveList::filterToggled()
{
    start(m_data->reloadSearch(false), QStringLiteral("filtering"));
}

void ArchiveList::clearSort()
{
    // The index's change starts the search; an index already clear starts none.
    m_data->setSortByIndex(-1);
}

void ArchiveList::orderChosen(const QString &order)
{
    if (order == QLatin1String("Ascending"))
        m_data->setOrderBy(Order::Ascending);
    else if (order == QLatin1String("Descending"))
        m_data->setOrderBy(Order::Descending);
    else
        return;
    start(handleSearch(false), QStringLiteral("ordering"));
}

void ArchiveList::pageChosen(int page)
{
    // Until the first load is done the pagers only follow what it shows.
    if (!m_firstLoadDone)
        return;
    start(m_data->loadPage(page, false), QStringLiteral("changing the page"));
}

void ArchiveList::refreshCommand()
{
    start(refresh(), QStringLiteral("refreshing"));
}

void ArchiveList::firstLoadCommand()
{
    start(firstLoad(), QStringLiteral("the first load"));
}

void ArchiveList::randomCommand()
{
    m_data->openRandomCommand();
}

void ArchiveList::itemClick(int row, bool select)
{
    const Shared::ViewModels::Items::ArchiveListModel *list = m_data->archiveList();
    if (row < 0 || row >= list->count())
        return;
    if (Items::GenericArchiveItem::refuseTankoubon(list->at(row)))
        return;
    m_data->itemClickCommand(row, select);
}

void ArchiveList::sortIndexChanged()
{
    if (!m_loaded)
        return;
    start(handleSearch(false), QStringLiteral("sorting"));
}

void ArchiveList::start(QCoro::Task<> task, const QString &where)
{
    Shared::ViewModels::DetachedCommand::run(std::move(task), where);
}

} // namespace Tavrel::Ui::Views::Controls
