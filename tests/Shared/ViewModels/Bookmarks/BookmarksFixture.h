#pragma once

#include "Shared/Messages/Notification.h"
#include "Shared/Models/BookmarkedArchive.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Services/SessionService.h"
#include "Shared/ViewModels/ArchivesPageViewModel.h"
#include "Shared/ViewModels/BookmarksTabViewModel.h"
#include "tests/Shared/Archives/ArchivesFixture.h"
#include "tests/Shared/Support/Tabs/StandInTab.h"
#include "tests/Shared/ViewModels/Support/RecordingPlatform.h"

#include <QList>

#include <algorithm>
#include <memory>

namespace Tavrel::Testing {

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

    // Every plain dialog is closed with its primary button.
    static std::shared_ptr<RecordingPlatform> makePlatform()
    {
        auto platform = std::make_shared<RecordingPlatform>();
        platform->questionAnswer = Shared::Models::IDialogResult::Primary;
        return platform;
    }

    // An archive id the server has never had.
    static inline const QString goneId = QStringLiteral("0123456789abcdef0123456789abcdef01234567");

    std::shared_ptr<RecordingPlatform> m_platform = makePlatform();
    std::shared_ptr<Shared::Services::SessionService> m_session;
    std::unique_ptr<Shared::ViewModels::ArchivesPageViewModel> m_page;
    std::unique_ptr<Shared::ViewModels::BookmarksTabViewModel> m_bookmarks;
};

} // namespace Tavrel::Testing
