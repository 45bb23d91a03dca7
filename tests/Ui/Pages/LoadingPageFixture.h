#pragma once

#include "Shared/Json/Json.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/ViewModels/LoadingPageViewModel.h"
#include "Ui/Resources/ResourceLoader.h"
#include "Ui/Services/DesktopPlatformService.h"
#include "Ui/Services/FilesService.h"
#include "tests/Support/Async.h"
#include "tests/Ui/Support/QmlHarness.h"
#include "tools/FakeServer/FakeLanraragiServer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace Tavrel::Testing {

// The whole program's window over real settings files written before it starts, as a user's machine holds
// them, with the fake server on loopback. The loading page's pauses are cut short (each is noted with what
// the page showed when it began) so a failed connection moves on without seconds of waiting.
class DesktopStartFixture : public ::testing::Test
{
protected:
    struct Pause
    {
        std::chrono::milliseconds length;
        QString status;
        QString shownStatus;
        bool retry;
    };

    void SetUp() override
    {
        Tools::FakeLanraragiServer::Options options;
        options.library.seed = 7;
        options.library.archives = 3;
        options.library.minPages = 1;
        options.library.maxPages = 2;
        options.files.pageSize = QSize(16, 24);
        m_server = std::make_unique<Tools::FakeLanraragiServer>(options);
        ASSERT_TRUE(m_server->start());
    }

    void TearDown() override
    {
        if (m_started) {
            // Writes of the profiles file may still be on their way; they must end before the test's HOME goes.
            runTask(settings()->flushProfileSave());
        }
        m_harness.reset();
        Shared::Services::Service::resetForTesting();
        m_server.reset();
    }

    // A profile in the profiles file; an empty address stands for the fake server's.
    std::shared_ptr<Shared::Models::ServerProfile> addProfile(const QString &name, QString address = {},
                                                              std::optional<QString> key = std::nullopt)
    {
        if (address.isEmpty())
            address = m_server->baseUrl().toString();
        auto profile = std::make_shared<Shared::Models::ServerProfile>(name, address, key.value_or(m_server->apiKey()),
                                                                       false);
        m_profiles.append(profile);
        return profile;
    }

    // Makes the profile the one the program starts with ("ProfileUID").
    void makeCurrent(const std::shared_ptr<Shared::Models::ServerProfile> &profile)
    {
        m_local.insert(QStringLiteral("ProfileUID"), profile->uid());
    }

    void setLocal(const QString &key, const QJsonValue &value) { m_local.insert(key, value); }

    // An address on the loopback interface where nothing listens. Its port stays bound, without listening, for
    // the test's life: a port merely freed could be taken by another test's server running beside this one.
    [[nodiscard]] QString unreachableAddress()
    {
        const int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_GE(held, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(held, reinterpret_cast<sockaddr *>(&address), length), 0);
        EXPECT_EQ(::getsockname(held, reinterpret_cast<sockaddr *>(&address), &length), 0);
        m_heldPorts.push_back(held);
        return QStringLiteral("http://127.0.0.1:%1/").arg(ntohs(address.sin_port));
    }

    ~DesktopStartFixture() override
    {
        for (int held : m_heldPorts)
            ::close(held);
    }

    // Writes the settings and profiles files unless the test wants a first start, then opens the window.
    bool start(bool writeFiles = true)
    {
        if (writeFiles)
            this->writeFiles();
        m_harness = std::make_unique<MainWindowHarness>();
        m_started = m_harness->start();
        if (!m_started)
            return false;
        // The loading page starts its pass in the next turn of the event loop: there is time to shorten it.
        Shared::Services::Service::resolve<Shared::ViewModels::LoadingPageViewModel>()->setDelay(
            [this](std::chrono::milliseconds length) -> QCoro::Task<> {
                const auto model = Shared::Services::Service::resolve<Shared::ViewModels::LoadingPageViewModel>();
                m_pauses.append({length, model->status(), shownText(QStringLiteral("Status")), model->retry()});
                QTimer pause;
                pause.setSingleShot(true);
                pause.start(std::chrono::milliseconds(20));
                co_await pause;
            });
        return true;
    }

    // Until the frame shows the page and has finished its transition (a busy frame takes no input).
    [[nodiscard]] bool waitForPage(const QString &name, int timeoutMs = 20000) const
    {
        return MainWindowHarness::waitFor(
            [&] {
                QQuickItem *frame = findItem(m_harness->window()->contentItem(), QStringLiteral("FrameContent"));
                return m_harness->currentPageName() == name && m_harness->currentPageView() != nullptr && frame &&
                       !frame->property("busy").toBool();
            },
            timeoutMs);
    }

    [[nodiscard]] QQuickItem *pageItem(const QString &objectName) const
    {
        return findItem(m_harness->currentPageView(), objectName);
    }

    [[nodiscard]] QString shownText(const QString &objectName) const
    {
        QQuickItem *item = m_harness ? pageItem(objectName) : nullptr;
        return item ? item->property("text").toString() : QString();
    }

    // True when the item and every item above it are visible.
    [[nodiscard]] static bool shown(const QQuickItem *item) { return item && item->isVisible(); }

    void click(QQuickItem *item) const
    {
        ASSERT_NE(item, nullptr);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_harness->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    [[nodiscard]] std::shared_ptr<Shared::Services::SettingsService> settings() const
    {
        return Shared::Services::Service::resolve<Shared::Services::SettingsService>();
    }

    [[nodiscard]] std::shared_ptr<Ui::Services::DesktopPlatformService> platform() const
    {
        return std::dynamic_pointer_cast<Ui::Services::DesktopPlatformService>(
            Shared::Services::Service::resolve<Shared::Services::PlatformService>());
    }

    [[nodiscard]] static QString text(const char *key)
    {
        return Ui::Resources::ResourceLoader::lookUp(QString::fromLatin1(key));
    }

    std::unique_ptr<Tools::FakeLanraragiServer> m_server;
    std::unique_ptr<MainWindowHarness> m_harness;
    QList<Pause> m_pauses;

private:
    void writeFiles()
    {
        const Ui::Services::FilesService files;
        QJsonObject local = m_local;
        local.insert(QStringLiteral("SettingsVersionLocal"), 4);
        write(QDir(files.localFolder()).filePath(QStringLiteral("LocalSettings.json")),
              QJsonDocument(local).toJson());
        write(QDir(files.roamingFolder()).filePath(QStringLiteral("RoamedSettings.json")),
              QJsonDocument(QJsonObject{{QStringLiteral("SettingsVersionRoamed"), 3}}).toJson());
        Shared::Json::Result<QByteArray> profiles = Shared::Json::tryWrite(m_profiles);
        ASSERT_TRUE(profiles.ok()) << profiles.error().toStdString();
        write(QDir(files.roamingFolder()).filePath(QStringLiteral("Profiles.json")), profiles.value());
    }

    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(bytes);
    }

    QList<std::shared_ptr<Shared::Models::ServerProfile>> m_profiles;
    QJsonObject m_local;
    std::vector<int> m_heldPorts;
    bool m_started = false;
};

} // namespace Tavrel::Testing
