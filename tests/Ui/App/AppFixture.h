#pragma once

#include "Shared/Models/ServerProfile.h"
#include "Shared/Services/IFilesService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SessionService.h"
#include "Shared/Services/SettingsService.h"
#include "Ui/App.h"
#include "tests/Support/Async.h"
#include "tests/Support/TestEnvironment.h"
#include "tests/Ui/Support/QmlHarness.h"
#include "tools/FakeServer/EnvelopeRoutes.h"
#include "tools/FakeServer/FakeHttpServer.h"
#include "tools/FakeServer/FakeLanraragiServer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <memory>

namespace Tavrel::Testing {

// The program's window with the application object, a LANraragi server for the profile, and the
// error-tracking service on the loopback interface. A test writes the local settings it needs before it starts.
class AppFixture : public ::testing::Test
{
protected:
    static constexpr const char *publicKey = "0123456789abcdef0123456789abcdef";

    void SetUp() override
    {
        m_server = std::make_unique<Tools::FakeLanraragiServer>();
        ASSERT_TRUE(m_server->start());
        m_reports = std::make_unique<Tools::FakeHttpServer>();
        m_envelopes = std::make_unique<Tools::EnvelopeRoutes>(*m_reports, QString::fromLatin1(publicKey));
        ASSERT_TRUE(m_reports->start());
    }

    void TearDown() override
    {
        if (m_harness && Shared::Services::Service::isBuilt())
            runTask(Shared::Services::Service::settings()->flushProfileSave());
        m_harness.reset();
        m_envelopes.reset();
        m_reports.reset();
        m_server.reset();
    }

    [[nodiscard]] QString endpoint() const
    {
        return QStringLiteral("http://%1@127.0.0.1:%2/7").arg(QString::fromLatin1(publicKey)).arg(m_reports->port());
    }

    // Written where the settings store reads its local file. The loading page never logs in by itself here.
    static void writeLocalSettings(QJsonObject values)
    {
        values.insert(QStringLiteral("AutoLogin"), false);
        const QString folder = QDir(testHome()).filePath(QStringLiteral(".local/share/Tavrel"));
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(QDir(folder).filePath(QStringLiteral("LocalSettings.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(values).toJson());
    }

    [[nodiscard]] static QString crashReportFolder()
    {
        return QDir(testHome()).filePath(QStringLiteral(".local/share/Tavrel/CrashReports"));
    }

    void start()
    {
        m_harness = std::make_unique<MainWindowHarness>();
        ASSERT_TRUE(m_harness->start());
        runTask(Shared::Services::Service::initServices());
    }

    [[nodiscard]] static Ui::App &app() { return *Ui::App::instance(); }
    [[nodiscard]] QQuickWindow *window() const { return m_harness->window(); }

    // A profile on the fake server, made the current one; its session file is where closing saves.
    QString useProfile()
    {
        const auto settings = Shared::Services::Service::settings();
        const auto profile = settings->addProfile(QStringLiteral("Fake"), m_server->baseUrl().toString(),
                                                  m_server->apiKey(), false);
        settings->setProfile(profile);
        const auto path = Shared::Services::Service::resolve<Shared::Services::SessionService>()->sessionPath(
            profile->uid());
        EXPECT_TRUE(path.has_value());
        return path.value_or(QString());
    }

    // The visible item of that name in the window (dialogs included), or null.
    [[nodiscard]] QQuickItem *visibleItem(const QString &name) const
    {
        return findVisible(window() ? window()->contentItem() : nullptr, name);
    }

    [[nodiscard]] bool dialogShown(const QString &title) const
    {
        QQuickItem *shown = visibleItem(QStringLiteral("DialogTitle"));
        return shown && shown->property("text").toString() == title;
    }

    // The visible item of that name showing that text, or null.
    [[nodiscard]] QQuickItem *visibleItemWithText(const QString &name, const QString &text) const
    {
        QList<QQuickItem *> found;
        collectVisible(window() ? window()->contentItem() : nullptr, name, found);
        for (QQuickItem *item : std::as_const(found)) {
            if (item->property("text").toString() == text)
                return item;
        }
        return nullptr;
    }

    // The nearest enclosing item of `inner` that holds a visible item of that name (its dialog's button), or null.
    static QQuickItem *besideOf(QQuickItem *inner, const QString &name)
    {
        for (QQuickItem *scope = inner ? inner->parentItem() : nullptr; scope; scope = scope->parentItem()) {
            if (QQuickItem *found = findVisible(scope, name))
                return found;
        }
        return nullptr;
    }

    static void click(QQuickItem *button)
    {
        ASSERT_NE(button, nullptr);
        QMetaObject::invokeMethod(button, "clicked");
    }

    std::unique_ptr<Tools::FakeLanraragiServer> m_server;
    std::unique_ptr<Tools::FakeHttpServer> m_reports;
    std::unique_ptr<Tools::EnvelopeRoutes> m_envelopes;
    std::unique_ptr<MainWindowHarness> m_harness;

private:
    static void collectVisible(QQuickItem *root, const QString &name, QList<QQuickItem *> &found)
    {
        if (!root || !root->isVisible())
            return;
        if (root->objectName() == name)
            found.append(root);
        const auto children = root->childItems();
        for (QQuickItem *child : children)
            collectVisible(child, name, found);
    }

    static QQuickItem *findVisible(QQuickItem *root, const QString &name)
    {
        if (!root || !root->isVisible())
            return nullptr;
        if (root->objectName() == name)
            return root;
        const auto children = root->childItems();
        for (QQuickItem *child : children) {
            if (QQuickItem *found = findVisible(child, name))
                return found;
        }
        return nullptr;
    }
};

} // namespace Tavrel::Testing
