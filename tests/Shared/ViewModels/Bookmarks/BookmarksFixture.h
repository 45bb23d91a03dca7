#pragma once

#include "Shared/Messages/Notification.h"
#include "Shared/Models/BookmarkedArchive.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Services/SessionService.h"
#include "Shared/Services/StubPlatformService.h"
#include "Shared/ViewModels/ArchivesPageViewModel.h"
#include "Shared/ViewModels/BookmarksTabViewModel.h"
#include "tests/Shared/Archives/ArchivesFixture.h"
#include "tests/Shared/Support/Tabs/StandInTab.h"

#include <QHash>
#include <QList>
#include <QVariant>

#include <algorithm>
#include <memory>

namespace Tavrel::Testing {

// The platform as the bookmarks tab sees it: the English texts of its keys, and a record of the plain dialogs.
class BookmarksPlatform : public Shared::Services::StubPlatformService
{
public:
    struct Question
    {
        QString title;
        QString primary;
        QString secondary;
        QString close;
        QVariant content;
    };

    [[nodiscard]] QString getLocalizedString(const QString &key) const override
    {
        static const QHash<QString, QString> texts{
            {QStringLiteral("Tabs/Bookmarks/MigrateDialog/Title"), QStringLiteral("Missing bookmark category link")},
            {QStringLiteral("Tabs/Bookmarks/MigrateDialog/Content"),
             QStringLiteral("A bookmark category link has not been configured, please assign one first in Settings "
                            "-> Reader -> Bookmarks and then try again.")},
            {QStringLiteral("Tabs/Bookmarks/MigrateDialog/PrimaryButtonText"), QStringLiteral("Ok")},
            {QStringLiteral("Tabs/Bookmarks/MigrationCompleted"), QStringLiteral("Bookmarks migration completed")},
            {QStringLiteral("Tabs/Bookmarks/MigrationFailed"),
             QStringLiteral("{0} of {1} bookmarks could not be migrated")},
        };
        return texts.value(key, key);
    }

    QCoro::Task<Shared::Models::IDialogResult> openGenericDialog(QString title, QString primary, QString secondary,
                                                                QString close, QVariant content) override
    {
        questions.append({title, primary, secondary, close, content});
        co_return Shared::Models::IDialogResult::Primary;
    }

    QList<Question> questions;
};

// A connected profile over the fake server's small library with its index loaded from the server, the session
// service with the stand-in tabs, and both view models of the library side.
class BookmarksFixture : public ArchivesFixture
{
protected:
    void SetUp() override
    {
        ArchivesFixture::SetUp();
        if (HasFatalFailure())
            return;
        StandInTab::journal().clear();
        reload(true);
        ASSERT_EQ(m_service->archives()->size(), m_server->library().archives().size()) << "the index did not load";
        ASSERT_FALSE(m_service->bookmarkLink().isEmpty()) << "the fake server names no bookmark category";
        m_session = std::make_shared<Shared::Services::SessionService>(m_files, m_tabs, m_settings, m_service);
        makeViewModels();
    }

    void TearDown() override
    {
        // A profile save still on its way would write into the test's folder while it is being removed.
        if (m_settings)
            run(m_settings->saveProfiles().waitIdle());
        m_bookmarks.reset();
        m_page.reset();
        m_session.reset();
        ArchivesFixture::TearDown();
    }

    // Again over the current archive service and dispatcher (after a test replaced either).
    void makeViewModels()
    {
        m_page = std::make_unique<Shared::ViewModels::ArchivesPageViewModel>(m_settings, m_service, m_session);
        m_bookmarks = std::make_unique<Shared::ViewModels::BookmarksTabViewModel>(m_api, m_settings, m_service,
                                                                                 m_dispatcher, m_platform);
    }

    [[nodiscard]] QString archiveId(int index) const { return m_server->library().archives().at(index).id; }

    // The profile's bookmarks become these, as (archive id, page) pairs.
    void setBookmarks(const QList<std::pair<QString, int>> &marks)
    {
        QList<std::shared_ptr<Shared::Models::BookmarkedArchive>> bookmarks;
        for (const auto &[id, page] : marks)
            bookmarks.append(std::make_shared<Shared::Models::BookmarkedArchive>(id, page, 30));
        m_profile->setBookmarks(bookmarks);
    }

    [[nodiscard]] QStringList tabIds() const
    {
        QStringList ids;
        for (const auto &tab : m_tabs->tabItems())
            ids.append(tab->customTabId());
        return ids;
    }

    [[nodiscard]] QStringList listedIds() const
    {
        QStringList ids;
        for (const Shared::Models::Main::Archive &archive : m_bookmarks->archiveList()->archives())
            ids.append(archive.arcid);
        return ids;
    }

    // The notifications of the view models themselves, without the API layer's error reports.
    [[nodiscard]] QList<Shared::Messages::Notification> ownNotifications() const
    {
        QList<Shared::Messages::Notification> own;
        for (const Shared::Messages::Notification &notification : m_notifications.received()) {
            if (notification.severity != Shared::Messages::NotificationSeverity::Error)
                own.append(notification);
        }
        return own;
    }

    // An archive id the server has never had.
    static inline const QString goneId = QStringLiteral("0123456789abcdef0123456789abcdef01234567");

    std::shared_ptr<BookmarksPlatform> m_platform = std::make_shared<BookmarksPlatform>();
    std::shared_ptr<Shared::Services::SessionService> m_session;
    std::unique_ptr<Shared::ViewModels::ArchivesPageViewModel> m_page;
    std::unique_ptr<Shared::ViewModels::BookmarksTabViewModel> m_bookmarks;
};

} // namespace Tavrel::Testing
