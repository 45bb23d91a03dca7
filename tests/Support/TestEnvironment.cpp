#include "tests/Support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <ctime>

namespace Tavrel::Testing {

namespace {
QString g_home;
}

void pinProcessEnvironment()
{
    qputenv("TZ", "UTC");
    tzset();
    qputenv("LC_ALL", "C.UTF-8");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void FreshHomeListener::OnTestStart(const ::testing::TestInfo &)
{
    m_home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tavrel-test-XXXXXX"));
    g_home = m_home->path();
    const QByteArray home = QFile::encodeName(g_home);
    qputenv("HOME", home);
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    qputenv("XDG_STATE_HOME", home + "/.local/state");
    qputenv("XDG_RUNTIME_DIR", home + "/.runtime");
    QDir(g_home).mkpath(QStringLiteral(".runtime"));
    QFile::setPermissions(g_home + QStringLiteral("/.runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void FreshHomeListener::OnTestEnd(const ::testing::TestInfo &)
{
    m_home.reset();
    g_home.clear();
}

QString testHome()
{
    return g_home;
}

void writeRoamedSettings(const QByteArray &json)
{
    const QString folder = testHome() + QStringLiteral("/.config/Tavrel");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/RoamedSettings.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(json), json.size());
}

QString fixturePath(const QString &name)
{
    const QString root = qEnvironmentVariable("TAVREL_FIXTURES", QStringLiteral(TAVREL_SOURCE_DIR "/tests/fixtures"));
    return root + QLatin1Char('/') + name;
}

} // namespace Tavrel::Testing
