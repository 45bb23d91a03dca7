/*
 * Checks that a damaged file is renamed beside itself with a time stamp, without losing its bytes
 * or touching names already taken. Each AsideCase describes the folder beforehand and the name and
 * permissions expected afterwards; one parameterised test builds that folder, calls moveAside with
 * a fixed time and compares. A case with no expected name covers the failure path, where the file
 * must stay in place and an error be reported.
 */
#include "Shared/Extensions/DamagedFile.h"
#include "tests/Support/FileBytes.h"
#include "tests/Support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

using Tavrel::Shared::Extensions::DamagedFile;
using Tavrel::Shared::Services::FileMode;
using namespace Tavrel::Testing;

namespace {

// Returns 0 when the path cannot be read, which matches none of the modes expected of a moved
// file.
unsigned modeOf(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    // The mask drops the file type bits, so the result compares directly with values such as 0644.
    return info.st_mode & 07777;
}

struct AsideCase
{
    const char *name;
    QString fileName;
    // Names beside the file that are taken already: by a file, or (a leading "@") by a dangling link.
    QStringList taken;
    FileMode mode;
    // The permissions the file has before the move; with FileMode::Default the copy keeps them,
    // with OwnerOnly 0644 becomes 0600.
    unsigned fileMode;
    // Empty: the file cannot be kept aside and stays where it is.
    QString expected;
    // Not looked at when expected is empty, since the test returns before the mode check.
    unsigned expectedMode;
};

void PrintTo(const AsideCase &c, std::ostream *os)
{
    *os << c.name;
}

class DamagedFileTest : public ::testing::TestWithParam<AsideCase>
{
};

// The local time the names are made of.
const QDateTime now(QDate(2026, 12, 27), QTime(10, 11, 12));

TEST_P(DamagedFileTest, IsKeptAsideUnderItsOwnName)
{
    const AsideCase &c = GetParam();
    const QString folder = testHome() + QStringLiteral("/data");
    const QString path = folder + QLatin1Char('/') + c.fileName;
    writeBytes(path, "damaged");
    // Set explicitly because the mode of a newly created file depends on the process's umask.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.fileMode), 0);
    for (const QString &name : c.taken) {
        if (name.startsWith(QLatin1Char('@')))
            ASSERT_TRUE(QFile::link(folder + QStringLiteral("/nowhere"), folder + QLatin1Char('/') + name.mid(1)));
        else
            writeBytes(folder + QLatin1Char('/') + name, name.toUtf8());
    }

    const DamagedFile::Aside aside = DamagedFile::moveAside(path, c.mode, now);

    if (c.expected.isEmpty()) {
        EXPECT_TRUE(aside.path.isEmpty()) << aside.path.toStdString();
        EXPECT_FALSE(aside.error.isEmpty()) << "says why";
        EXPECT_EQ(readString(path), std::string("damaged")) << "left as it was";
        return;
    }
    EXPECT_EQ(aside.path, folder + QLatin1Char('/') + c.expected);
    EXPECT_TRUE(aside.error.isEmpty()) << aside.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(readString(aside.path), std::string("damaged"));
    EXPECT_EQ(modeOf(aside.path), c.expectedMode);
    // Each taken file was filled with its own name, so reading that name back proves its content
    // was not replaced.
    for (const QString &name : c.taken) {
        const QFileInfo other(folder + QLatin1Char('/') + QString(name).remove(QLatin1Char('@')));
        // Asked first because a dangling link has no content to read. exists() follows the link,
        // so it would turn true if the move had written through it and created the target.
        if (other.isSymLink())
            EXPECT_FALSE(other.exists()) << "a link is never followed";
        else
            EXPECT_EQ(readString(other.filePath()), name.toStdString()) << "an earlier copy is never overwritten";
    }
}

// Longer than a file name may be once the suffix is added.
const QString longName = QString(236, QLatin1Char('n'));

// The suffix counts up past taken names: with the plain name held by a file and -2 by a dangling
// link, the result ends in -3. In the last case the 236 characters are a valid name alone, but the
// 24 of the suffix make 260, over the usual limit of 255 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFileTest,
    ::testing::Values(
        AsideCase{"MovedWithTheScheme", QStringLiteral("LocalSettings.json"), {}, FileMode::Default, 0644,
                  QStringLiteral("LocalSettings.json.corrupt-20261227-101112"), 0644},
        AsideCase{"ASecondDamageInTheSameSecond",
                  QStringLiteral("Index-v4.json"),
                  {QStringLiteral("Index-v4.json.corrupt-20261227-101112")},
                  FileMode::Default,
                  0600,
                  QStringLiteral("Index-v4.json.corrupt-20261227-101112-2"),
                  0600},
        AsideCase{"AThirdAfterADanglingLink",
                  QStringLiteral("Tags-v2.json"),
                  {QStringLiteral("Tags-v2.json.corrupt-20261227-101112"),
                   QStringLiteral("@Tags-v2.json.corrupt-20261227-101112-2")},
                  FileMode::Default,
                  0640,
                  QStringLiteral("Tags-v2.json.corrupt-20261227-101112-3"),
                  0640},
        AsideCase{"AFileWithKeysIsMadeOwnerOnly", QStringLiteral("Profiles.json"), {}, FileMode::OwnerOnly, 0644,
                  QStringLiteral("Profiles.json.corrupt-20261227-101112"), 0600},
        AsideCase{"CannotBeMoved", longName, {}, FileMode::Default, 0644, QString(), 0}),
    [](const ::testing::TestParamInfo<AsideCase> &param) { return std::string(param.param.name); });

} // namespace
