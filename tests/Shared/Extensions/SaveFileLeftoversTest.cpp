/*
 * Checks how temporary files left behind by interrupted saves are recognised and cleared away. The
 * first test maps file names to the target they were written for. The second fills a folder with
 * files of chosen ages and names, then runs both removal calls on it with a given "now". The order
 * matters there: the second call works on what the first one left.
 */
#include "Shared/Extensions/SaveFileLeftovers.h"
#include "tests/Support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using Tavrel::Shared::Extensions::SaveFileLeftovers;

namespace {

// The asserts end this helper and not the test that calls it, so a failure here is reported while
// the test goes on.
void writeAt(const QString &path, const QDateTime &modified)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write("x"), 1);
    // Written out first: the close would otherwise stamp the file anew.
    ASSERT_TRUE(file.flush());
    // The time can be set only while the file is open, hence before the destructor closes it.
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

} // namespace

TEST(SaveFileLeftovers, OnlyTheSaveFilesOwnNameShapeIsALeftover)
{
    // A leftover is the target's name, a dot and six letters. ".json.abcdef" still leaves ".json"
    // as a target, while ".GvnPFI" leaves nothing before its dot.
    const struct
    {
        const char *name;
        const char *target; // empty: no leftover
    } cases[] = {
        {"RoamedSettings.json.GvnPFI", "RoamedSettings.json"},
        {"0.cache.abcXYZ", "0.cache"},
        {"archive.zip.GvnPFI", "archive.zip"},
        {".json.abcdef", ".json"},
        // The toolkit fills the places with letters; anything else is somebody's file.
        {"RoamedSettings.json.Gvn1FI", ""},
        {"RoamedSettings.json.GvnPF", ""},
        {"RoamedSettings.json.GvnPFIx", ""},
        {"RoamedSettings.json-GvnPFI", ""},
        {"RoamedSettings.json.corrupt-20260101-120000", ""},
        {".GvnPFI", ""},
        {"GvnPFI", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SaveFileLeftovers::targetOf(QString::fromLatin1(c.name)), QString::fromLatin1(c.target)) << c.name;
}

TEST(SaveFileLeftovers, SettledLeftoversOfTheTargetsGoAndEverythingElseStays)
{
    const QString folder = Tavrel::Testing::testHome() + QStringLiteral("/folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Taken once and passed on, so that the ages below are exact however long the test runs.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime settled = now.addSecs(-61);
    writeAt(folder + QStringLiteral("/a.json"), settled);
    writeAt(folder + QStringLiteral("/a.json.GvnPFI"), settled);
    writeAt(folder + QStringLiteral("/a.json.old.QwErTy"), settled);
    // Written to a moment ago: another instance may be saving it now.
    writeAt(folder + QStringLiteral("/a.json.KqWzTx"), now.addSecs(-30));
    // Right shape and age, but its target b.txt does not pass the filter below.
    writeAt(folder + QStringLiteral("/b.txt.GvnPFI"), settled);
    writeAt(folder + QStringLiteral("/a.json.Gv1PFI"), settled);
    // A folder whose name has the shape of a leftover; it must survive, as must the file one level
    // down in "below".
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/a.json.FoLdEr")));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/below")));
    writeAt(folder + QStringLiteral("/below/a.json.GvnPFI"), settled);

    // The filter is asked about the target's name: "a.json.GvnPFI" itself ends in neither suffix.
    const auto isJson = [](QStringView name) { return name.endsWith(u".json") || name.endsWith(u".json.old"); };
    // The two are a.json.GvnPFI and a.json.old.QwErTy, both 61 seconds old.
    EXPECT_EQ(SaveFileLeftovers::removeIn(folder, isJson, now), 2);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("a.json"), QStringLiteral("a.json.FoLdEr"), QStringLiteral("a.json.Gv1PFI"),
                           QStringLiteral("a.json.KqWzTx"), QStringLiteral("b.txt.GvnPFI"), QStringLiteral("below")}));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/below/a.json.GvnPFI")));

    // A minute on, the one being written has settled too.
    EXPECT_EQ(SaveFileLeftovers::removeBeside(folder + QStringLiteral("/a.json"), now.addSecs(40)), 1);
    // Its age is now 30 + 40 = 70 seconds.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/a.json.KqWzTx")));
    // QDir takes an empty path as the working directory, so an empty folder name has to end in no
    // removal.
    EXPECT_EQ(SaveFileLeftovers::removeIn(QString(), isJson, now), 0);
}
