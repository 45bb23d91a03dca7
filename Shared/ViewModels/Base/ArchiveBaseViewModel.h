#pragma once

#include "Shared/Models/BookmarkedArchive.h"
#include "Shared/Models/DownloadPayload.h"
#include "Shared/Models/Main/Archive.h"
#include "Shared/Models/Main/ArchiveTagsGroupTag.h"
#include "Shared/Models/Main/GenericApiResult.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace Tavrel::Shared::Services {
class ApiService;
class ArchivesService;
class PlatformService;
class SettingsService;
class TabsService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Shared::ViewModels::Base {

// The base of every view model that stands for one archive: the record, the current profile's bookmark for it
// (kept in step with the server's bookmark-link category), its page count, whether its controls may be used, and
// the actions on the archive. Lives on the UI thread.
class ArchiveBaseViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Tavrel::Shared::Models::Main::Archive archive READ archive WRITE setArchive NOTIFY archiveChanged)
    Q_PROPERTY(QString archiveId READ archiveId NOTIFY archiveChanged)
    Q_PROPERTY(QString title READ title NOTIFY archiveChanged)
    Q_PROPERTY(bool isNew READ isNew NOTIFY isNewChanged)
    Q_PROPERTY(Tavrel::Shared::Models::BookmarkedArchive bookmarkedArchive READ bookmarkedArchiveValue WRITE
                   setBookmarkedArchiveValue NOTIFY bookmarkedArchiveChanged)
    Q_PROPERTY(bool bookmarked READ bookmarked WRITE setBookmarked NOTIFY bookmarkedChanged)
    Q_PROPERTY(int bookmarkProgress READ bookmarkProgress WRITE setBookmarkProgress NOTIFY bookmarkProgressChanged)
    Q_PROPERTY(QVariant icon READ icon NOTIFY iconChanged)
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
    // A record as a view writes it, a copy: the profile's own record for that archive when it has one (so the
    // page written later is the one saved), else the copy itself; the not-bookmarked stand-in means none.
    void setBookmarkedArchiveValue(const Models::BookmarkedArchive &bookmark);
    [[nodiscard]] bool bookmarked() const { return m_bookmarkedArchive->bookmarked(); }
    // Adds the bookmark (reusing one the profile already has for the archive) or removes it, saves the profiles
    // and tells the server's bookmark-link category without waiting for it.
    void setBookmarked(bool bookmarked);
    // 0-based page of the bookmark; 0 without one.
    [[nodiscard]] int bookmarkProgress() const { return bookmarked() ? m_bookmarkedArchive->page : 0; }
    // Stores the page and the page count in the bookmark and saves the profiles; nothing without a bookmark.
    void setBookmarkProgress(int page);
    // The platform's icon for a bookmarked archive or for one without a bookmark; empty when it has none.
    [[nodiscard]] QVariant icon() const;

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

    // Fetches the shown archive's record again into the shown one; a failed fetch keeps it and hands back its
    // failure, not yet told (the caller tells it, unless a request that went out with it told one already).
    QCoro::Task<std::optional<Models::Main::GenericApiResult>> loadArchive();
    // Sends the page reached (counted from 1); the record takes it once the server has.
    QCoro::Task<> setProgress(int progress);
    // The archive file for the view to save; none when it failed (already notified).
    QCoro::Task<std::optional<Models::DownloadPayload>> downloadArchive();
    // The archive's editor in a tab of its own.
    void edit();
    // The dialog that puts the archive into categories and takes it out.
    QCoro::Task<> editCategories();
    // Deletes the archive on the server after the user said yes.
    QCoro::Task<> deleteArchive();
    // A search for the tag in a new tab; a "source" tag offers its web address instead.
    QCoro::Task<> tagClick(Models::Main::ArchiveTagsGroupTag tag, bool select);
    // The archive (or the tankoubon it stands for) in a background tab, moving among `group`.
    QCoro::Task<> openTab(QList<Models::Main::Archive> group);
    void changeBookmark(bool state) { setBookmarked(state); }

    // The search text that finds exactly this tag. The server's search has no escape for a double quote inside a
    // quoted term, so each one becomes its one-character wildcard: the term still finds the tag and ends where
    // it should.
    [[nodiscard]] static QString exactTagSearch(const QString &fullTag);
    // The web address a "source" tag stands for ("https://" put in front of a text without a scheme); none unless
    // it makes an absolute http or https address with a host.
    [[nodiscard]] static std::optional<QUrl> sourceAddress(const QString &tag);

    Q_INVOKABLE void editCommand();
    Q_INVOKABLE void editCategoriesCommand();
    Q_INVOKABLE void deleteCommand();
    // A tag of the archive's tag lists, as QML has it: its namespace, its text and the full tag; `select` is
    // false for a middle click or a click with Ctrl, which opens the search behind the current tab.
    Q_INVOKABLE void tagClickCommand(const QString &tagNamespace, const QString &tag, const QString &fullTag,
                                     bool select = true);
    Q_INVOKABLE void changeBookmarkCommand(bool state);

Q_SIGNALS:
    void archiveChanged();
    void isNewChanged();
    void bookmarkedArchiveChanged();
    void bookmarkedChanged();
    void bookmarkProgressChanged();
    void iconChanged();
    void pagesChanged();
    void ratingChanged();
    void controlsEnabledChanged();
    void refreshOnErrorButtonChanged();
    void downloadingChanged();

protected:
    // The current profile's bookmark for the shown archive, or none.
    [[nodiscard]] std::shared_ptr<Models::BookmarkedArchive> findBookmark() const;
    // The shown record's new flag, changed here only (the server was told elsewhere).
    void setLocalIsNew(bool isNew);

    std::shared_ptr<Services::SettingsService> m_settings;
    std::shared_ptr<Services::ArchivesService> m_archives;
    std::shared_ptr<Services::ApiService> m_api;
    std::shared_ptr<Services::PlatformService> m_platform;
    std::shared_ptr<Services::TabsService> m_tabs;

private:
    void replaceArchive(const Models::Main::Archive &archive);
    // The current profile's record for that archive, or none.
    [[nodiscard]] std::shared_ptr<Models::BookmarkedArchive> profileBookmark(const QString &archiveId) const;
    // The server's bookmark-link category follows the local bookmark, when there is one and the key allows it.
    [[nodiscard]] QString bookmarkCategory() const;
    void requestProfileSave() const;
    [[nodiscard]] QString text(const QString &key) const;

    Models::Main::Archive m_archive;
    std::shared_ptr<Models::BookmarkedArchive> m_bookmarkedArchive;
    mutable int m_lastPages = 0;
    bool m_controlsEnabled = false;
    bool m_refreshOnErrorButton = false;
    bool m_downloadFlag = false;
};

} // namespace Tavrel::Shared::ViewModels::Base
