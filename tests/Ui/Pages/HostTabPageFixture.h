#pragma once

#include "Shared/Models/CheckForUpdatesResult.h"
#include "Shared/Models/Enums.h"
#include "Shared/Models/Version.h"
#include "Shared/Services/IEntryPoint.h"
#include "Shared/Services/ISettingsStorageService.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/ServiceCollection.h"
#include "Shared/Services/ServiceProvider.h"
#include "Shared/Services/SessionService.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/StubUpdatesService.h"
#include "Shared/Services/TabsService.h"
#include "Shared/ViewModels/LoadingPageViewModel.h"
#include "Ui/Services/DesktopPlatformService.h"
#include "Ui/Views/Items/ArchiveCell.h"
#include "Ui/Views/Main/HostTabPage.h"
#include "tests/Support/Async.h"
#include "tests/Ui/Support/QmlHarness.h"
#include "tools/FakeServer/FakeLanraragiServer.h"
#include "tools/FakeServer/UpdateRoutes.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Tavrel::Testing {

// The update check answers as the test says; the release notes come from the fake update web service.
class ScriptedCheckUpdatesService : public Shared::Services::StubUpdatesService
{
public:
    using StubUpdatesService::StubUpdatesService;

    QCoro::Task<Shared::Models::CheckForUpdatesResult> checkForUpdates() override { co_return check; }

    Shared::Models::CheckForUpdatesResult check;
};

// The desktop platform with a program version of the test's choosing, and a Markdown dialog that is only noted.
class RecordingDesktopPlatform : public Ui::Services::DesktopPlatformService
{
public:
    struct Opened
    {
        Shared::Models::Dialog kind;
        QVariantList arguments;
    };

    using DesktopPlatformService::DesktopPlatformService;

    [[nodiscard]] Shared::Models::Version version() const override
    {
        return programVersion ? *programVersion : DesktopPlatformService::version();
    }

    QCoro::Task<Shared::Models::IDialogResult> openDialog(Shared::Models::Dialog kind,
                                                         QVariantList arguments) override
    {
        opened.append({kind, arguments});
        co_return Shared::Models::IDialogResult::None;
    }

    // Shared by the whole process; each test starts them afresh (HostTabPageFixture::SetUp), so that tests run
    // in one process see only their own.
    static inline std::optional<Shared::Models::Version> programVersion;
    static inline QList<Opened> opened;
};

// The program's window against the fake server: started, connected through the loading page's own connect
// command, and showing the host page. Tests add their stand-ins in configure() and act before the connection in
// the hook handed to openHostPage().
class HostTabPageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RecordingDesktopPlatform::programVersion.reset();
        RecordingDesktopPlatform::opened.clear();
        Tools::FakeLanraragiServer::Options options;
        options.library.seed = 12;
        options.library.archives = libraryArchives();
        options.library.minPages = 1;
        options.library.maxPages = 2;
        m_server = std::make_unique<Tools::FakeLanraragiServer>(options);
        ASSERT_TRUE(m_server->start());
        m_updateRoutes = std::make_unique<Tools::UpdateRoutes>(m_server->http());
        m_harness = std::make_unique<MainWindowHarness>([this](Shared::Services::ServiceCollection &services) {
            using namespace Shared::Services;
            services.replaceSingleton<PlatformService, RecordingDesktopPlatform, TabsService, IEntryPoint>();
            const QUrl updateService = m_server->baseUrl();
            services.replaceSingleton<UpdatesService>([updateService](ServiceProvider &provider) {
                return std::make_shared<ScriptedCheckUpdatesService>(provider.resolve<PlatformService>(),
                                                                     provider.resolve<ISettingsStorageService>(),
                                                                     updateService);
            });
            configure(services);
        });
    }

    void TearDown() override
    {
        if (m_settings)
            runTask(m_settings->flushProfileSave());
        m_harness.reset();
        m_updateRoutes.reset();
        m_server.reset();
    }

    virtual void configure(Shared::Services::ServiceCollection &) {}
    // The number of archives in the fake server's library.
    [[nodiscard]] virtual int libraryArchives() const { return 3; }

    // Starts the window, makes the fake server's profile current, runs `beforeConnect`, connects and waits for
    // the host page to be shown with its library tab current.
    void openHostPage(const std::function<void()> &beforeConnect = {})
    {
        using namespace Shared::Services;
        ASSERT_TRUE(m_harness->start());
        runTask(Service::initServices());
        m_settings = Service::resolve<SettingsService>();
        m_tabs = Service::resolve<TabsService>();
        m_session = Service::resolve<SessionService>();
        m_storage = Service::resolve<ISettingsStorageService>();
        m_platform = std::dynamic_pointer_cast<RecordingDesktopPlatform>(Service::resolve<PlatformService>());
        ASSERT_NE(m_platform, nullptr);
        m_settings->setProfile(
            m_settings->addProfile(QStringLiteral("Fake"), m_server->baseUrl().toString(), m_server->apiKey(), false));
        if (beforeConnect)
            beforeConnect();
        // A pass of its own: one the loading page may have begun without a profile stops at its next step.
        runTask(Service::resolve<Shared::ViewModels::LoadingPageViewModel>()->connect(), std::chrono::seconds(30));
        ASSERT_TRUE(spinUntil([this] { return page() && page()->isShown() && pageView(); }))
            << m_harness->currentPageName().toStdString();
        ASSERT_TRUE(spinUntil([this] { return m_tabs->currentIndex() == 0; }));
        // The frame takes no clicks while the page is still coming in.
        QQuickItem *frame = findItem(window()->contentItem(), QStringLiteral("FrameContent"));
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(spinUntil([frame] { return !frame->property("busy").toBool(); }));
    }

    [[nodiscard]] Ui::Views::Main::HostTabPage *page() const
    {
        return qobject_cast<Ui::Views::Main::HostTabPage *>(m_platform ? m_platform->currentPage() : nullptr);
    }
    [[nodiscard]] QQuickItem *pageView() const
    {
        QQuickItem *view = m_harness->currentPageView();
        return view && view->property("page").value<QObject *>() == page() ? view : nullptr;
    }
    [[nodiscard]] QQuickWindow *window() const { return m_harness->window(); }
    [[nodiscard]] QQuickItem *item(const QString &name) const { return findItem(pageView(), name); }
    [[nodiscard]] bool isShown(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }

    // The grid's cell that holds or draws the archive card `card`, or null.
    [[nodiscard]] Ui::Views::Items::ArchiveCell *cellOf(QQuickItem *card) const
    {
        return qobject_cast<Ui::Views::Items::ArchiveCell *>(findItemWhere(window()->contentItem(), [card](QQuickItem *item) {
            auto *cell = qobject_cast<Ui::Views::Items::ArchiveCell *>(item);
            return cell && cell->card() == card;
        }));
    }

    // Where an archive card lies in the window, or a grid's cell's card: where its cell draws it when the card is
    // out of the scene.
    [[nodiscard]] QRectF cardSceneRect(QQuickItem *card) const
    {
        auto *cell = qobject_cast<Ui::Views::Items::ArchiveCell *>(card);
        if (!cell && card->window())
            return card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        if (!cell)
            cell = cellOf(card);
        return cell ? cell->mapRectToScene(cell->cardRect()) : QRectF();
    }

    [[nodiscard]] QPoint cardCentre(QQuickItem *card) const { return cardSceneRect(card).center().toPoint(); }

    // The item named `name` of an archive card, the card made live first as a user does, the pointer moved onto
    // it: a resting card drawn in software is its picture alone and holds none of its live items.
    [[nodiscard]] QQuickItem *liveItem(QQuickItem *card, const QString &name) const
    {
        QQuickItem *found = findItem(card, name);
        if (found)
            return found;
        // From elsewhere first: a move to where the pointer already is (a test before may have left it there, in
        // another window at the same place) hovers nothing.
        QTest::mouseMove(window(), QPoint(1, 1));
        QTest::mouseMove(window(), cardCentre(card));
        (void)spinUntil([&] {
            found = findItem(card, name);
            return found != nullptr;
        });
        return found;
    }

    // Clicks the middle of a visible item of the page.
    void click(const QString &name)
    {
        QQuickItem *target = item(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        ASSERT_TRUE(target->isVisible()) << name.toStdString();
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    [[nodiscard]] QStringList tabIds() const
    {
        QStringList ids;
        for (const std::shared_ptr<Shared::Services::ICustomTab> &tab : m_tabs->tabItems())
            ids.append(tab->customTabId());
        return ids;
    }

    QmlWarnings m_warnings;
    std::unique_ptr<Tools::FakeLanraragiServer> m_server;
    std::unique_ptr<Tools::UpdateRoutes> m_updateRoutes;
    std::unique_ptr<MainWindowHarness> m_harness;
    std::shared_ptr<Shared::Services::SettingsService> m_settings;
    std::shared_ptr<Shared::Services::TabsService> m_tabs;
    std::shared_ptr<Shared::Services::SessionService> m_session;
    std::shared_ptr<Shared::Services::ISettingsStorageService> m_storage;
    std::shared_ptr<RecordingDesktopPlatform> m_platform;
};

} // namespace Tavrel::Testing
