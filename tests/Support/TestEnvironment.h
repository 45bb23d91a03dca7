#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace Tavrel::Testing {

// Locale, time zone and platform plugin are fixed before the application object exists, so that formatting and
// dates never depend on the machine that runs the suite.
void pinProcessEnvironment();

// Each test gets its own HOME and XDG folders, so no test sees files that another one (or the user) left behind.
class FreshHomeListener : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo &info) override;
    void OnTestEnd(const ::testing::TestInfo &info) override;

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

// The fresh HOME of the running test.
[[nodiscard]] QString testHome();

// Writes the roamed settings file of the test's HOME, as the program would find it at its start.
void writeRoamedSettings(const QByteArray &json);

// Path of a committed fixture file under tests/fixtures.
[[nodiscard]] QString fixturePath(const QString &name);

} // namespace Tavrel::Testing
