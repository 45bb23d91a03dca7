/*
 * Keeps what is shown for one archive (its record, its bookmark and the last known page count) and
 * carries out the actions on it. Setters compare old and new values and emit signals for what
 * depends on them. The bookmark object is normally the very one in the profile's list, so a page
 * written here is what the profile saves. Actions that wait for a server or a dialog are
 * coroutines: they copy ids and services first, because the view model may be destroyed or given
 * another archive meanwhile. The command methods start such coroutines detached.
 */
#include "Shared/ViewModels/Base/ArchiveBaseViewModel.h"

#include "Shared/Models/Enums.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Providers/ArchivesProvider.h"
#include "Shared/Providers/CategoriesProvider.h"
#include "Shared/Providers/TankoubonsProvider.h"
#include "Shared/Services/ApiService.h"
#include "Shared/Services/ArchivesService.h"
#include "Shared/Services/ControlFlags.h"
#include "Shared/Services/KeyNotFoundError.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/TabsService.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "Shared/ViewModels/Base/TextFormat.h"

#include <QPointer>

namespace Tavrel::Shared::ViewModels::Base {

using Models::BookmarkedArchive;
using Models::IDialogResult;

namespace {

// The server's category only follows the local bookmark; nobody waits for it, and a failure has its notification.
void tellBookmarkCategory(bool add, QString category, QString archive)
{
    // The lambda takes its values as parameters and captures nothing: a coroutine keeps its
    // parameters in its own frame, whereas captures would die with the temporary lambda at the end
    // of this statement, while the request is still running.
    DetachedCommand::run(
        [](bool adding, QString categoryId, QString archiveId) -> QCoro::Task<> {
            if (adding)
                co_await Providers::CategoriesProvider::addArchiveToCategory(categoryId, archiveId);
            else
                co_await Providers::CategoriesProvider::removeArchiveFromCategory(categoryId, archiveId);
        }(add, std::move(category), std::move(archive)),
        QStringLiteral("updating the bookmark category"));
}

} // namespace

// The bookmark starts as a "not bookmarked" record, never as null, so the other methods can
// dereference it without a test.
ArchiveBaseViewModel::ArchiveBaseViewModel(std::shared_ptr<Services::SettingsService> settings,
                                           std::shared_ptr<Services::ArchivesService> archives,
                                           std::shared_ptr<Services::ApiService> api,
                                           std::shared_ptr<Services::PlatformService> platform,
                                           std::shared_ptr<Services::TabsService> tabs, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_archives(std::move(archives))
    , m_api(std::move(api))
    , m_platform(std::move(platform))
    , m_tabs(std::move(tabs))
    , m_bookmarkedArchive(std::make_shared<BookmarkedArchive>(BookmarkedArchive::notBookmarked()))
{
}

ArchiveBaseViewModel::~ArchiveBaseViewModel() = default;

void ArchiveBaseViewModel::setArchive(const Models::Main::Archive &archive)
{
    // An equal record emits nothing. Fresh data that must be announced even when it compares equal
    // goes through replaceArchive instead.
    if (archive == m_archive)
        return;
    m_archive = archive;
    Q_EMIT archiveChanged();
    // This has to follow the assignment, since findBookmark goes by the id in m_archive. It emits
    // its own signals, and only when the bookmark differs from the one held.
    setBookmarkedArchive(findBookmark());
    Q_EMIT isNewChanged();
    Q_EMIT pagesChanged();
    Q_EMIT ratingChanged();
}

std::shared_ptr<BookmarkedArchive> ArchiveBaseViewModel::findBookmark() const
{
    // Without an id there is nothing to match, and a bookmark with an empty id must not be taken
    // for this archive's.
    if (m_archive.arcid.isEmpty())
        return nullptr;
    return profileBookmark(m_archive.arcid);
}

std::shared_ptr<BookmarkedArchive> ArchiveBaseViewModel::profileBookmark(const QString &archiveId) const
{
    const auto profile = m_settings ? m_settings->profile() : nullptr;
    if (!profile)
        return nullptr;
    // The first match wins, and null entries in the list are skipped.
    for (const auto &bookmark : profile->bookmarks()) {
        if (bookmark && bookmark->archiveID == archiveId)
            return bookmark;
    }
    return nullptr;
}

void ArchiveBaseViewModel::setBookmarkedArchive(std::shared_ptr<BookmarkedArchive> bookmark)
{
    // Null means "no bookmark" to callers; it is turned into a record here so that the member
    // stays non-null.
    if (!bookmark)
        bookmark = std::make_shared<BookmarkedArchive>(BookmarkedArchive::notBookmarked());
    // Compared by value: an equal record in another object is not adopted and the old pointer
    // stays. setBookmarkProgress therefore looks the profile's object up again before it writes.
    if (*bookmark == *m_bookmarkedArchive)
        return;
    // Read before the swap, because afterwards the old progress can no longer be asked for.
    const int progressBefore = bookmarkProgress();
    m_bookmarkedArchive = std::move(bookmark);
    // The icon depends on the bookmarked state and pages() on the record's total, so their signals
    // go out along with the record's own.
    Q_EMIT bookmarkedArchiveChanged();
    Q_EMIT bookmarkedChanged();
    Q_EMIT iconChanged();
    Q_EMIT pagesChanged();
    if (bookmarkProgress() != progressBefore)
        Q_EMIT bookmarkProgressChanged();
}

void ArchiveBaseViewModel::setBookmarkedArchiveValue(const BookmarkedArchive &bookmark)
{
    if (!bookmark.bookmarked()) {
        setBookmarkedArchive(nullptr);
        return;
    }
    // The profile's own object is preferred over a copy of the value, so that later progress lands
    // in the record that gets saved. The copy is used only when the profile has none for this id.
    auto kept = profileBookmark(bookmark.archiveID);
    setBookmarkedArchive(kept ? std::move(kept) : std::make_shared<BookmarkedArchive>(bookmark));
}

QString ArchiveBaseViewModel::bookmarkCategory() const
{
    const QString link = m_archives ? m_archives->bookmarkLink() : QString();
    // An empty result tells setBookmarked to leave the server alone. That happens when no category
    // is linked, when there is no API service, or when the server's flags do not allow the edit.
    if (link.isEmpty() || !m_api || !m_api->controlFlags()->v0940Edit())
        return {};
    return link;
}

void ArchiveBaseViewModel::requestProfileSave() const
{
    if (m_settings)
        m_settings->requestProfileSave();
}

void ArchiveBaseViewModel::setBookmarked(bool value)
{
    if (value == bookmarked())
        return;
    const auto profile = m_settings ? m_settings->profile() : nullptr;
    // A bookmark belongs to a profile and names an archive; without either there is nothing to keep it in.
    if (!profile || m_archive.arcid.isEmpty())
        return;
    const QString id = m_archive.arcid;
    const QString category = bookmarkCategory();
    if (value) {
        if (auto existing = findBookmark()) {
            // Another tab or card made it already: this one shows it, and the server heard of it then.
            setBookmarkedArchive(std::move(existing));
        } else {
            if (!category.isEmpty())
                tellBookmarkCategory(true, category, id);
            // A new bookmark starts at page 0 with the current page count. The same object goes to
            // this view model and into the profile's list, so both see later changes.
            auto bookmark = std::make_shared<BookmarkedArchive>(id, 0, pages());
            setBookmarkedArchive(bookmark);
            auto bookmarks = profile->bookmarks();
            bookmarks.append(std::move(bookmark));
            profile->setBookmarks(bookmarks);
        }
    } else {
        if (!category.isEmpty())
            tellBookmarkCategory(false, category, id);
        // The list is changed as a local copy, and the profile learns of the removal only through
        // setBookmarks.
        auto bookmarks = profile->bookmarks();
        // Every record with this id goes, duplicates included; null entries are left in place.
        bookmarks.removeIf([&id](const std::shared_ptr<BookmarkedArchive> &b) { return b && b->archiveID == id; });
        profile->setBookmarks(bookmarks);
        setBookmarkedArchive(nullptr);
    }
    requestProfileSave();
}

void ArchiveBaseViewModel::setBookmarkProgress(int page)
{
    // Progress is kept only for bookmarked archives; for others the call changes nothing and asks
    // for no save.
    if (!bookmarked())
        return;
    // The profile may hold another record for this archive by now (a sync or an import put a copy in its place):
    // the page goes into the one that is saved, not into one nobody keeps any more.
    if (auto current = findBookmark(); current && current != m_bookmarkedArchive)
        m_bookmarkedArchive = std::move(current);
    const int before = m_bookmarkedArchive->page;
    m_bookmarkedArchive->page = page;
    // An unknown count does not wipe a known one: with a pagecount of 0 and a stored total of 40,
    // pages() returns 40 and the same 40 is written back.
    m_bookmarkedArchive->totalPages = pages();
    // The record is the profile's too: whatever shows it reads it again.
    Q_EMIT bookmarkedArchiveChanged();
    if (page != before)
        Q_EMIT bookmarkProgressChanged();
    requestProfileSave();
}

QVariant ArchiveBaseViewModel::icon() const
{
    if (!m_platform)
        return {};
    try {
        return m_platform->symbol(bookmarked() ? Models::Symbol::Favorite : Models::Symbol::Pictures);
    } catch (const Services::KeyNotFoundError &) {
        // A platform without icons shows none rather than failing a binding.
        return {};
    }
}

// Unlike setArchive, this makes no comparison and looks up no bookmark, so it suits only a newer
// record of the same archive; loadArchive ensures that by setting the id first.
void ArchiveBaseViewModel::replaceArchive(const Models::Main::Archive &archive)
{
    m_archive = archive;
    Q_EMIT archiveChanged();
    Q_EMIT isNewChanged();
    Q_EMIT pagesChanged();
    Q_EMIT ratingChanged();
}

void ArchiveBaseViewModel::setLocalIsNew(bool isNew)
{
    if (m_archive.isnew == isNew)
        return;
    // Only the local record changes; no request is sent.
    m_archive.isnew = isNew;
    Q_EMIT isNewChanged();
}

int ArchiveBaseViewModel::pages() const
{
    // A record without a page count (0) says nothing: without a bookmark that knows better, the count the page
    // list gave stands, so the reader never shows "page 0 of 0" over a listed archive.
    const int count = m_archive.pagecount;
    const int total = m_bookmarkedArchive->totalPages;
    // With a pagecount of 24 and a bookmark total of 20 the result is 24; with 0 and 20 it is 20;
    // with neither, the value remembered last is returned. Each known count is remembered, so this
    // const method does change m_lastPages.
    if (count != 0)
        m_lastPages = count;
    else if (total > 0)
        m_lastPages = total;
    return m_lastPages;
}

void ArchiveBaseViewModel::setPages(int pages)
{
    // This is only a fallback: while the record or the bookmark has a count, the next pages() call
    // overwrites it. After setPages(30) on a record of 24 pages, pages() still gives 24.
    m_lastPages = pages;
    Q_EMIT pagesChanged();
}

void ArchiveBaseViewModel::setControlsEnabled(bool enabled)
{
    // Both derived states are read before and after the store, so a signal goes out only if the
    // visible result moved and not merely because the flag was set.
    const bool before = controlsEnabled();
    const bool downloadingBefore = downloading();
    m_controlsEnabled = enabled;
    if (controlsEnabled() != before)
        Q_EMIT controlsEnabledChanged();
    if (downloading() != downloadingBefore)
        Q_EMIT downloadingChanged();
}

void ArchiveBaseViewModel::setRefreshOnErrorButton(bool show)
{
    if (show == m_refreshOnErrorButton)
        return;
    // Taken before the flag changes, as controlsEnabled() and downloading() are compared with
    // these values below.
    const bool before = controlsEnabled();
    const bool downloadingBefore = downloading();
    m_refreshOnErrorButton = show;
    Q_EMIT refreshOnErrorButtonChanged();
    if (controlsEnabled() != before)
        Q_EMIT controlsEnabledChanged();
    if (downloading() != downloadingBefore)
        Q_EMIT downloadingChanged();
}

void ArchiveBaseViewModel::setDownloadFlag(bool downloading)
{
    // The parameter hides the method of the same name, hence the explicit this.
    const bool before = this->downloading();
    m_downloadFlag = downloading;
    if (this->downloading() != before)
        Q_EMIT downloadingChanged();
}

QCoro::Task<std::optional<Models::Main::GenericApiResult>> ArchiveBaseViewModel::loadArchive()
{
    QPointer self(this);
    const QString id = m_archive.arcid;
    auto response = co_await Providers::ArchivesProvider::getArchiveResponse(id);
    // A failure is reported even if the view model is gone by now, as nothing of it is touched
    // here. An empty result means that the record was replaced or that the answer came too late to
    // matter.
    if (!response.ok)
        co_return std::move(response.error);
    // Without this check an answer for one archive could overwrite another that was set during the
    // wait.
    if (!self || m_archive.arcid != id)
        co_return std::nullopt;
    std::optional<Models::Main::Archive> &record = response.data;
    // Fresher members for the same archive, replaced even though it compares equal; the table of contents is
    // not part of what the metadata tells.
    record->arcid = id;
    record->toc = m_archive.toc;
    // Tags are brought up to date before the record is published, because replaceArchive emits at
    // once and listeners may read it right then.
    record->updateTags();
    replaceArchive(*record);
    co_return std::nullopt;
}

QCoro::Task<> ArchiveBaseViewModel::setProgress(int progress)
{
    QPointer self(this);
    const QString id = m_archive.arcid;
    const bool stored = co_await Providers::ArchivesProvider::updateProgress(id, progress);
    // The local record follows only once the server has stored the page, and only if it is still
    // the same archive; otherwise one archive's progress would land in another.
    if (!self || !stored || m_archive.arcid != id)
        co_return;
    m_archive.progress = progress;
    m_archive.serverProgress = progress;
}

QCoro::Task<std::optional<Models::DownloadPayload>> ArchiveBaseViewModel::downloadArchive()
{
    // Both values are copied into the coroutine's frame, so the download does not depend on the
    // view model staying alive or keeping this archive.
    const QString id = m_archive.arcid;
    const QString extension = m_archive.extension;
    co_return co_await Providers::ArchivesProvider::downloadArchive(id, extension);
}

void ArchiveBaseViewModel::edit()
{
    if (m_tabs)
        m_tabs->openTab(Models::Tab::ArchiveEdit, true, {QVariant::fromValue(m_archive)});
}

QCoro::Task<> ArchiveBaseViewModel::editCategories()
{
    const auto platform = m_platform;
    if (!platform)
        co_return;
    // The dialog receives these by position: the id first, then the title.
    QVariantList arguments{m_archive.arcid, m_archive.title};
    co_await platform->openDialog(Models::Dialog::CategoryArchive, std::move(arguments));
}

QString ArchiveBaseViewModel::text(const QString &key) const
{
    // Without a platform the key itself is returned as the text.
    return m_platform ? m_platform->getLocalizedString(key) : key;
}

QCoro::Task<> ArchiveBaseViewModel::deleteArchive()
{
    // Held locally because the dialog can outlast this view model; after the wait only local
    // values are used.
    const auto platform = m_platform;
    const auto archives = m_archives;
    if (!platform || !archives)
        co_return;
    const QString id = m_archive.arcid;
    const QString title = TextFormat::format(text(QStringLiteral("Dialogs/RemoveArchive/Title")), {m_archive.title});
    const IDialogResult answer =
        co_await platform->openGenericDialog(title, text(QStringLiteral("Dialogs/RemoveArchive/PrimaryButtonText")),
                                             QString(), text(QStringLiteral("Dialogs/RemoveArchive/CloseButtonText")),
                                             text(QStringLiteral("Dialogs/RemoveArchive/Content")));
    // The user said yes to this archive: it goes even when its card or tab went meanwhile.
    if (answer != IDialogResult::Primary)
        co_return;
    co_await archives->deleteArchive(id);
}

QString ArchiveBaseViewModel::exactTagSearch(const QString &fullTag)
{
    QString term = fullTag;
    // A quote inside the tag would end the quoted term early, so each one becomes a question mark:
    // artist:a"b is searched as "artist:a?b"$.
    term.replace(QLatin1Char('"'), QLatin1Char('?'));
    QString search;
    // The three extra characters are the opening quote, the closing quote and the dollar sign.
    search.reserve(term.size() + 3);
    search += QLatin1Char('"');
    search += term;
    search += QLatin1String("\"$");
    return search;
}

std::optional<QUrl> ArchiveBaseViewModel::sourceAddress(const QString &tag)
{
    QString text = tag;
    // Source tags may come without a scheme, and a bare host and path would parse as a relative
    // address, so https is put in front.
    if (!text.startsWith(QLatin1String("https://")) && !text.startsWith(QLatin1String("http://")))
        text.prepend(QLatin1String("https://"));
    const QUrl url(text, QUrl::StrictMode);
    // Strict parsing rejects malformed text instead of mending it. Requiring a host also turns
    // away an empty tag, which would otherwise be left as a bare scheme.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return std::nullopt;
    return url;
}

// The tag is taken by value so that it lives in the coroutine's frame rather than with the caller.
QCoro::Task<> ArchiveBaseViewModel::tagClick(Models::Main::ArchiveTagsGroupTag tag, bool select)
{
    // Source tags, in whatever case the namespace is written, lead to an outside address; all
    // others open a search tab.
    if (tag.tagNamespace.compare(QLatin1String("source"), Qt::CaseInsensitive) != 0) {
        if (m_tabs)
            m_tabs->openTab(Models::Tab::SearchResults, select, QVariantList{exactTagSearch(tag.fullTag)});
        co_return;
    }
    const std::optional<QUrl> address = sourceAddress(tag.tag);
    const auto platform = m_platform;
    if (!address || !platform)
        co_return;
    // The encoded form is both what the user is asked about and what is copied, so the two cannot
    // differ.
    const QString shown = address->toString(QUrl::FullyEncoded);
    const IDialogResult answer = co_await platform->openGenericDialog(
        text(QStringLiteral("Dialogs/OpenLink/Title")), text(QStringLiteral("Dialogs/OpenLink/PrimaryButtonText")),
        text(QStringLiteral("Dialogs/OpenLink/SecondaryButtonText")),
        text(QStringLiteral("Dialogs/OpenLink/CloseButtonText")), shown);
    // Any other answer, such as closing the dialog, does nothing.
    if (answer == IDialogResult::Primary)
        co_await platform->openInBrowser(*address);
    else if (answer == IDialogResult::Secondary)
        platform->copyToClipboard(shown);
}

QCoro::Task<> ArchiveBaseViewModel::openTab(QList<Models::Main::Archive> group)
{
    // A plain archive opens directly along with its group. A tank has to be fetched first, and the
    // group is not used for it.
    if (!m_archive.isTank()) {
        if (m_archives)
            m_archives->openTab(m_archive, false, std::move(group));
        co_return;
    }
    // Copied before the request, so that the tab can still be opened if the view model goes away
    // meanwhile.
    const auto tabs = m_tabs;
    const QString id = m_archive.arcid;
    const auto answer = co_await Providers::TankoubonsProvider::getTankoubon(id, -1);
    // No tankoubon: the request has told the user why, and there is nothing to open.
    if (!answer || !tabs)
        co_return;
    QVariantList arguments{QVariant::fromValue(answer->result)};
    tabs->openTab(Models::Tab::Tankoubon, false, std::move(arguments));
}

void ArchiveBaseViewModel::editCommand()
{
    edit();
}

void ArchiveBaseViewModel::editCategoriesCommand()
{
    // The pointer is passed as a parameter to live in the coroutine's frame, and it becomes null
    // if the view model is destroyed. It guards only the start; from there on editCategories
    // relies on its own local copies.
    DetachedCommand::run(
        [](QPointer<ArchiveBaseViewModel> self) -> QCoro::Task<> {
            if (self)
                co_await self->editCategories();
        }(this),
        QStringLiteral("editing the archive's categories"));
}

void ArchiveBaseViewModel::deleteCommand()
{
    DetachedCommand::run(
        [](QPointer<ArchiveBaseViewModel> self) -> QCoro::Task<> {
            if (self)
                co_await self->deleteArchive();
        }(this),
        QStringLiteral("deleting an archive"));
}

void ArchiveBaseViewModel::tagClickCommand(const QString &tagNamespace, const QString &tag, const QString &fullTag,
                                           bool select)
{
    // Only these three fields are filled, and they are the only ones tagClick reads.
    Models::Main::ArchiveTagsGroupTag clicked;
    clicked.tagNamespace = tagNamespace;
    clicked.tag = tag;
    clicked.fullTag = fullTag;
    // The tag is moved into the coroutine's parameters, since the local one ends with this call
    // while the dialog may still be open.
    DetachedCommand::run(
        [](QPointer<ArchiveBaseViewModel> self, Models::Main::ArchiveTagsGroupTag item,
           bool selectTab) -> QCoro::Task<> {
            if (self)
                co_await self->tagClick(std::move(item), selectTab);
        }(this, std::move(clicked), select),
        QStringLiteral("following a tag"));
}

void ArchiveBaseViewModel::changeBookmarkCommand(bool state)
{
    changeBookmark(state);
}

} // namespace Tavrel::Shared::ViewModels::Base
