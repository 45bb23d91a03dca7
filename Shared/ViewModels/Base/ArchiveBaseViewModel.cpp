#include "Shared/ViewModels/Base/ArchiveBaseViewModel.h"

#include "Shared/Models/ServerProfile.h"
#include "Shared/Providers/ArchivesProvider.h"
#include "Shared/Services/SettingsService.h"

#include <QPointer>

namespace Tavrel::Shared::ViewModels::Base {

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
    , m_bookmarkedArchive(std::make_shared<Models::BookmarkedArchive>(Models::BookmarkedArchive::notBookmarked()))
{
}

ArchiveBaseViewModel::~ArchiveBaseViewModel() = default;

void ArchiveBaseViewModel::setArchive(const Models::Main::Archive &archive)
{
    if (archive == m_archive)
        return;
    m_archive = archive;
    Q_EMIT archiveChanged();
    setBookmarkedArchive(findBookmark());
    Q_EMIT isNewChanged();
    Q_EMIT pagesChanged();
    Q_EMIT ratingChanged();
}

std::shared_ptr<Models::BookmarkedArchive> ArchiveBaseViewModel::findBookmark() const
{
    const auto profile = m_settings ? m_settings->profile() : nullptr;
    if (!profile || m_archive.arcid.isEmpty())
        return nullptr;
    for (const auto &bookmark : profile->bookmarks()) {
        if (bookmark && bookmark->archiveID == m_archive.arcid)
            return bookmark;
    }
    return nullptr;
}

void ArchiveBaseViewModel::setBookmarkedArchive(std::shared_ptr<Models::BookmarkedArchive> bookmark)
{
    if (!bookmark)
        bookmark = std::make_shared<Models::BookmarkedArchive>(Models::BookmarkedArchive::notBookmarked());
    if (*bookmark == *m_bookmarkedArchive)
        return;
    m_bookmarkedArchive = std::move(bookmark);
    Q_EMIT bookmarkedArchiveChanged();
    Q_EMIT bookmarkedChanged();
    Q_EMIT iconChanged();
    Q_EMIT pagesChanged();
}

void ArchiveBaseViewModel::replaceArchive(const Models::Main::Archive &archive)
{
    m_archive = archive;
    Q_EMIT archiveChanged();
    Q_EMIT isNewChanged();
    Q_EMIT pagesChanged();
    Q_EMIT ratingChanged();
}

int ArchiveBaseViewModel::pages() const
{
    // A record without a page count (0) says nothing: without a bookmark that knows better, the count the page
    // list gave stands, so the reader never shows "page 0 of 0" over a listed archive.
    const int count = m_archive.pagecount;
    const int total = m_bookmarkedArchive->totalPages;
    if (count != 0)
        m_lastPages = count;
    else if (total > 0)
        m_lastPages = total;
    return m_lastPages;
}

void ArchiveBaseViewModel::setPages(int pages)
{
    m_lastPages = pages;
    Q_EMIT pagesChanged();
}

void ArchiveBaseViewModel::setControlsEnabled(bool enabled)
{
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
    const bool before = this->downloading();
    m_downloadFlag = downloading;
    if (this->downloading() != before)
        Q_EMIT downloadingChanged();
}

QCoro::Task<> ArchiveBaseViewModel::loadArchive()
{
    QPointer self(this);
    const QString id = m_archive.arcid;
    auto record = co_await Providers::ArchivesProvider::getArchive(id);
    if (!self || !record || m_archive.arcid != id)
        co_return;
    // Same id, fresher members: replaced even though it compares equal.
    replaceArchive(*record);
}

} // namespace Tavrel::Shared::ViewModels::Base
