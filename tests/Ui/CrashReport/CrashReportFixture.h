#pragma once

#include "Ui/Services/CrashReportClient.h"
#include "Ui/Services/CrashReportOptions.h"
#include "tests/Support/TestEnvironment.h"
#include "tools/FakeServer/EnvelopeRoutes.h"
#include "tools/FakeServer/FakeHttpServer.h"

#include <QDir>
#include <gtest/gtest.h>

#include <memory>

namespace Tavrel::Testing {

// The error-tracking service on the loopback interface, and the options of a client that reports to it.
class CrashReportFixture : public ::testing::Test
{
protected:
    static constexpr const char *publicKey = "a1b2c3d4e5f60718293a4b5c6d7e8f90";

    void SetUp() override
    {
        m_service = std::make_unique<Tools::FakeHttpServer>();
        m_routes = std::make_unique<Tools::EnvelopeRoutes>(*m_service, QString::fromLatin1(publicKey));
        ASSERT_TRUE(m_service->start());
    }

    void TearDown() override
    {
        m_routes.reset();
        m_service.reset();
    }

    [[nodiscard]] QString endpoint() const
    {
        return QStringLiteral("http://%1@127.0.0.1:%2/42").arg(QString::fromLatin1(publicKey)).arg(m_service->port());
    }

    [[nodiscard]] static QString storeFolder()
    {
        return QDir(testHome()).filePath(QStringLiteral(".local/share/Tavrel/CrashReports"));
    }

    [[nodiscard]] Ui::Services::CrashReportOptions options() const
    {
        Ui::Services::CrashReportOptions options;
        options.endpoint = endpoint();
        options.release = QStringLiteral("1.9.8.1002");
        options.environment = QStringLiteral("nightly");
        options.distribution = QStringLiteral("appimage");
        options.databasePath = storeFolder();
        options.osName = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
        options.deviceArch = QStringLiteral("X64");
        options.processorCount = 12;
        return options;
    }

    [[nodiscard]] std::unique_ptr<Ui::Services::CrashReportClient> startedClient() const
    {
        auto client = std::make_unique<Ui::Services::CrashReportClient>();
        EXPECT_TRUE(client->init(options()));
        return client;
    }

    [[nodiscard]] static QStringList waitingReports()
    {
        return QDir(storeFolder()).entryList({QStringLiteral("*.envelope")}, QDir::Files);
    }

    std::unique_ptr<Tools::FakeHttpServer> m_service;
    std::unique_ptr<Tools::EnvelopeRoutes> m_routes;
};

} // namespace Tavrel::Testing
