#pragma once

#include "Shared/Models/BookmarkedArchive.h"
#include "Shared/Models/Main/Archive.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

namespace Tavrel::Shared::Services {
class ApiService;
class ArchivesService;
class PlatformService;
class SettingsService;
class TabsService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Shared::ViewModels::Base {

// The base of every view model that stands for one archive: the record, its page count and whether its controls
// may be used. Lives on the UI thread.
class ArchiveBaseViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString archiveId READ archiveId NOTIFY archiveChanged)
    Q_PROPERTY(QString title READ title NOTIFY archiveChanged)
    Q_PROPERTY(bool isNew READ isNew NOTIFY isNewChanged)
    Q_PROPERTY(Tavrel::Shared::Models::BookmarkedArchive bookmarkedArchive READ bookmarkedArchiveValue NOTIFY
                   bookmarkedArchiveChanged)
    Q_PROPERTY(bool bookmarked READ bookmarked NOTIFY bookmarkedChanged)
    Q_PROPERTY(int bookmarkProgress READ bookmarkProgress NOTIFY bookmarkedChanged)
    Q_PROPERTY(int pages READ pages WRITE setPages NOTIFY pagesChanged)
    Q_PROPERTY(bool controlsEnabled READ controlsEnabled WRITE setControlsEnabled NOTIFY controlsEnabledChanged)
    Q_PROPERTY(bool refreshOnErrorButton READ refreshOnErrorButton WRITE setRefreshOnErrorButton NOTIFY
                   refreshOnErrorButtonChanged)
    Q_PROPERTY(bool downloading READ downloading NOTIFY downloadingChanged)

public:
    ArchiveBaseViewModel(std::shared_ptr<Services::SettingsService> settings,
                         std::shared_ptr<Services::ArchivesService> archives, std::shared_ptr<Services::ApiService> api,
                         std::shared_ptr<Services::PlatformService> platform,
                         std::shared_ptr<Services::TabsService> tabs, QObject *parent = nullptr);
    ~ArchiveBaseViewModel() override;

    [[nodiscard]] const Models::Main::Archive &archive() const { return m_archive; }
    // Another archive (another id) replaces the shown one; the same id changes nothing.
    void setArchive(const Models::Main::Archive &archive);
    [[nodiscard]] QString archiveId() const { return m_archive.arcid; }
    [[nodiscard]] QString title() const { return m_archive.title; }
    [[nodiscard]] bool isNew() const { return m_archive.isnew; }

    // The current profile's bookmark for the archive, shared with the profile's list so progress written here
    // is the profile's; a stand-in with a negative page count when there is none.
    [[nodiscard]] const std::shared_ptr<Models::BookmarkedArchive> &bookmarkedArchive() const
    {
        return m_bookmarkedArchive;
    }
    [[nodiscard]] Models::BookmarkedArchive bookmarkedArchiveValue() const { return *m_bookmarkedArchive; }
    // None stands for no bookmark; a record for the same archive as the current one changes nothing.
    void setBookmarkedArchive(std::shared_ptr<Models::BookmarkedArchive> bookmark);
    [[nodiscard]] bool bookmarked() const { return m_bookmarkedArchive->bookmarked(); }
    // 0-based page of the bookmark; 0 without one.
    [[nodiscard]] int bookmarkProgress() const { return bookmarked() ? m_bookmarkedArchive->page : 0; }

    // The record's page count; while it knows none, the bookmark's, then the last count seen.
    [[nodiscard]] int pages() const;
    void setPages(int pages);

    [[nodiscard]] bool controlsEnabled() const { return m_controlsEnabled && !m_refreshOnErrorButton; }
    void setControlsEnabled(bool enabled);
    [[nodiscard]] bool refreshOnErrorButton() const { return m_refreshOnErrorButton; }
    void setRefreshOnErrorButton(bool show);
    // A view is saving the archive file, or the controls are off.
    [[nodiscard]] bool downloading() const { return m_downloadFlag || !controlsEnabled(); }
    void setDownloadFlag(bool downloading);

    // Fetches the shown archive's record again; a failed fetch (already notified) keeps the old one.
    QCoro::Task<> loadArchive();

Q_SIGNALS:
    void archiveChanged();
    void isNewChanged();
    void bookmarkedArchiveChanged();
    void bookmarkedChanged();
    void iconChanged();
    void pagesChanged();
    void ratingChanged();
    void controlsEnabledChanged();
    void refreshOnErrorButtonChanged();
    void downloadingChanged();

protected:
    // The current profile's bookmark for the shown archive, or none.
    [[nodiscard]] std::shared_ptr<Models::BookmarkedArchive> findBookmark() const;

    std::shared_ptr<Services::SettingsService> m_settings;
    std::shared_ptr<Services::ArchivesService> m_archives;
    std::shared_ptr<Services::ApiService> m_api;
    std::shared_ptr<Services::PlatformService> m_platform;
    std::shared_ptr<Services::TabsService> m_tabs;

private:
    void replaceArchive(const Models::Main::Archive &archive);

    Models::Main::Archive m_archive;
    std::shared_ptr<Models::BookmarkedArchive> m_bookmarkedArchive;
    mutable int m_lastPages = 0;
    bool m_controlsEnabled = false;
    bool m_refreshOnErrorButton = false;
    bool m_downloadFlag = false;
};

} // namespace Tavrel::Shared::ViewModels::Base
