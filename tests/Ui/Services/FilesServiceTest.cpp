/*
 * Checks where the program keeps its files and what a read or write promises. The folders come
 * from the XDG variables, so these are set before a service is built; reads and writes are then
 * run to their end as tasks. Writes must replace a file whole, leave no stray files beside it and
 * raise FileAccessError on failure. The tests prepare and inspect files with helpers outside the
 * service, so a fault shared by its reading and writing cannot hide.
 */
#include "Shared/Services/FileAccessError.h"
#include "Ui/Services/FilesService.h"
#include "tests/Support/Async.h"
#include "tests/Support/FileBytes.h"
#include "tests/Support/TestEnvironment.h"
#include "tests/Ui/Support/PermissionsBind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace Tavrel::Shared::Services;
using namespace Tavrel::Testing;
using Tavrel::Ui::Services::FilesService;

namespace {

// Keeps the permission bits with the set-id and sticky bits and drops the file type. A path that
// stat cannot read gives 0, which fails a comparison with 0600.
unsigned mode(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// A variable without a value (nullopt) is removed; an empty one is set to "".
struct FolderCase
{
    const char *name;
    std::optional<QString> dataHome;
    std::optional<QString> configHome;
    // The expected folder with "@" for the home, compared with localFolder(); the next field is
    // compared with roamingFolder().
    QString local;
    QString roaming;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FolderCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FolderCase &c, std::ostream *out)
{
    *out << c.name;
}

class FilesServiceFolders : public ::testing::TestWithParam<FolderCase>
{
};

// "@" stands for the test's HOME.
QString atHome(QString path)
{
    // The path is taken by value because replace changes the string in place; the case itself
    // keeps its "@".
    return path.replace(QLatin1Char('@'), testHome());
}

TEST_P(FilesServiceFolders, FollowTheXdgVariablesOrFallBackToHomeAndAreCreated)
{
    const FolderCase &c = GetParam();
    // Tests whether there is a value, not whether the text is empty: an empty QString still sets
    // the variable to "".
    if (c.dataHome)
        qputenv("XDG_DATA_HOME", QFile::encodeName(atHome(*c.dataHome)));
    else
        qunsetenv("XDG_DATA_HOME");
    if (c.configHome)
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(atHome(*c.configHome)));
    else
        qunsetenv("XDG_CONFIG_HOME");

    // Built only after both variables are in place, and const, since asking for the folders
    // changes nothing.
    const FilesService files;

    EXPECT_EQ(files.localFolder(), atHome(c.local));
    EXPECT_EQ(files.roamingFolder(), atHome(c.roaming));
    for (const QString &folder : {files.localFolder(), files.roamingFolder()}) {
        SCOPED_TRACE(folder.toStdString());
        // Callers append "/name" to these paths, so a separator at the end would be doubled.
        EXPECT_FALSE(folder.endsWith(QLatin1Char('/')));
        EXPECT_TRUE(QFileInfo(folder).isDir()) << "created with its missing parents";
    }
}

// Extra separators collapse: "@/xdg//config/" gives "@/xdg/config/Tavrel". An empty or relative
// value counts like an unset one. The two variables are judged separately, so in the last case one
// is followed while the other falls back.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilesServiceFolders,
    ::testing::Values(
        FolderCase{"variables", QStringLiteral("@/xdg/data"), QStringLiteral("@/xdg/config"),
                   QStringLiteral("@/xdg/data/Tavrel"), QStringLiteral("@/xdg/config/Tavrel")},
        FolderCase{"trailing separators", QStringLiteral("@/xdg/data/"), QStringLiteral("@/xdg//config/"),
                   QStringLiteral("@/xdg/data/Tavrel"), QStringLiteral("@/xdg/config/Tavrel")},
        FolderCase{"unset", std::nullopt, std::nullopt, QStringLiteral("@/.local/share/Tavrel"),
                   QStringLiteral("@/.config/Tavrel")},
        FolderCase{"empty", QString(), QString(), QStringLiteral("@/.local/share/Tavrel"),
                   QStringLiteral("@/.config/Tavrel")},
        // The base directory rule: a relative path is not a base directory and is ignored.
        FolderCase{"relative", QStringLiteral("data"), QStringLiteral("./config"),
                   QStringLiteral("@/.local/share/Tavrel"), QStringLiteral("@/.config/Tavrel")},
        FolderCase{"one of each", QStringLiteral("@/elsewhere"), std::nullopt, QStringLiteral("@/elsewhere/Tavrel"),
                   QStringLiteral("@/.config/Tavrel")}),
    [](const ::testing::TestParamInfo<FolderCase> &param) {
        // GoogleTest accepts only letters, digits and underscores here, so "one of each" becomes
        // "one_of_each". Names must still differ from each other after this.
        std::string name = param.param.name;
        for (char &ch : name) {
            if (ch == ' ')
                ch = '_';
        }
        return name;
    });

// The file is there before the service is built, so preparing the folders must not empty or
// recreate one that exists.
TEST(FilesService, AnExistingFolderKeepsWhatItHolds)
{
    const QString kept = testHome() + QStringLiteral("/.config/Tavrel/Profiles.json");
    writeBytes(kept, "[]");
    const FilesService files;
    EXPECT_EQ(readString(kept), std::string("[]"));
}

TEST(FilesService, AFolderThatCannotBeMadeFailsItsWritesNotTheStart)
{
    // A plain file stands where a parent folder is needed. Unlike missing permissions, this stops
    // root as well.
    writeBytes(testHome() + QStringLiteral("/plain"), "x");
    qputenv("XDG_DATA_HOME", QFile::encodeName(testHome() + QStringLiteral("/plain/data")));

    // Building the service must not throw although one folder cannot be made; the other is still
    // created, and the error waits for the first write.
    FilesService files;

    EXPECT_FALSE(QFileInfo::exists(files.localFolder()));
    EXPECT_TRUE(QFileInfo(files.roamingFolder()).isDir());
    EXPECT_THROW(runTask(files.writeFile(files.localFolder() + QStringLiteral("/Index-v4.json"), QStringLiteral("[]"))),
                 FileAccessError);
}

TEST(FilesService, WritesUtf8WithoutByteOrderMarkAndReadsItBack)
{
    FilesService files;
    const QString path = files.roamingFolder() + QStringLiteral("/Session/profile.json");
    // Covers characters of two, three and four bytes in UTF-8, the last a surrogate pair in
    // QString, as well as both "\n" and "\r\n", which must come back without any translation of
    // line ends.
    const QString text = QStringLiteral("Gr\u00FC\u00DFe \u6F2B\u753B \U0001F600\n\"quoted\"\r\n");

    // A longer file first: the shorter text must replace it whole, with nothing of the old tail left.
    writeBytes(path, QByteArray(4096, 'x'));
    runTask(files.writeFile(path, text));

    // Compared byte for byte through the helper, so a byte-order mark at the start would fail here
    // even if readFile skipped it.
    EXPECT_EQ(readString(path), text.toStdString());
    EXPECT_EQ(runTask(files.readFile(path)), text);
}

TEST(FilesService, BytesAreWrittenAsTheyAreAndGiveTheSameFileAsTheirText)
{
    struct Case
    {
        const char *name;
        QString text;
    };
    const Case cases[] = {
        {"Empty", QString()},
        {"Ascii", QStringLiteral("{\"a\":[1,2]}")},
        {"Japanese and an emoji", QStringLiteral("{\"title\":\"\u6F2B\u753B \u2605\U0001F600\"}")},
    };
    FilesService files;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString byText = files.localFolder() + QStringLiteral("/text.json");
        const QString byBytes = files.localFolder() + QStringLiteral("/Metadata/bytes.json");
        // The old content is longer than any of the texts, so a write that does not shorten the
        // file leaves some of it behind.
        writeBytes(byBytes, QByteArray(4096, 'x'));
        runTask(files.writeFile(byText, c.text));
        runTask(files.writeFileBytes(byBytes, c.text.toUtf8()));

        EXPECT_EQ(readString(byBytes), c.text.toUtf8().toStdString()) << "replaced whole, no byte-order mark";
        // Both ways of writing must agree on the stored bytes, so a caller may switch between them
        // without changing its files.
        EXPECT_EQ(readString(byBytes), readString(byText));
        EXPECT_EQ(runTask(files.readFile(byBytes)), c.text);
    }

    const QString secret = files.roamingFolder() + QStringLiteral("/Profiles.json");
    runTask(files.writeFileBytes(secret, QByteArrayLiteral("[{\"apiKey\":\"secret\"}]"), FileMode::OwnerOnly));
    // The byte write has to honour the owner-only mode just as the text write does.
    EXPECT_EQ(mode(secret), 0600u);

    // A file in the place of the parent folder makes the write fail without any use of
    // permissions.
    const QString blocked = files.localFolder() + QStringLiteral("/blocked");
    writeBytes(blocked, "a file where a folder should be");
    EXPECT_THROW(runTask(files.writeFileBytes(blocked + QStringLiteral("/Index-v4.json"), QByteArrayLiteral("{}"))),
                 FileAccessError);
}

TEST(FilesService, ReadingSkipsAByteOrderMark)
{
    struct Case
    {
        QByteArray bytes;
        QString text;
    };
    // A mark is three bytes, EF BB BF. A file that holds nothing else reads as empty text, the
    // same as an empty file, and a file without a mark loses nothing.
    const std::vector<Case> cases = {
        {QByteArray("{\"a\":1}"), QStringLiteral("{\"a\":1}")},
        {QByteArray("\xEF\xBB\xBF{\"a\":1}"), QStringLiteral("{\"a\":1}")},
        {QByteArray("\xEF\xBB\xBF"), QString()},
        {QByteArray(), QString()},
        {QByteArray("caf\xC3\xA9"), QStringLiteral("caf\u00E9")},
    };
    FilesService files;
    const QString path = files.localFolder() + QStringLiteral("/read.json");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        writeBytes(path, c.bytes);
        EXPECT_EQ(runTask(files.readFile(path)), c.text);
        // The byte read drops the mark as well, so its result equals the text encoded again rather
        // than the bytes on disk.
        EXPECT_EQ(runTask(files.readFileBytes(path)), c.text.toUtf8());
    }
}

TEST(FilesService, MissingParentFoldersAreCreatedOnWrite)
{
    FilesService files;
    // None of the three folder levels is made by the test, so one write has to create them all.
    const QString path = files.localFolder() + QStringLiteral("/Metadata/abc/def/Index-v4.json");
    runTask(files.writeFile(path, QStringLiteral("[]")));
    EXPECT_EQ(readString(path), std::string("[]"));
}

TEST(FilesService, FailuresRaiseFileAccessErrorNamingThePath)
{
    FilesService files;
    const QString folder = files.localFolder();
    writeBytes(folder + QStringLiteral("/plain"), "x");
    // A folder with the name of a file: it exists, yet it can be neither read nor replaced as a
    // file.
    QDir().mkpath(folder + QStringLiteral("/folder.json"));

    enum class Operation { Read, ReadBytes, Write };
    struct Case
    {
        const char *name;
        QString path;
        Operation operation;
    };
    const std::vector<Case> cases = {
        {"read of a missing file", folder + QStringLiteral("/missing.json"), Operation::Read},
        {"read of a folder", folder + QStringLiteral("/folder.json"), Operation::Read},
        {"byte read of a missing file", folder + QStringLiteral("/missing.json"), Operation::ReadBytes},
        {"byte read of a folder", folder + QStringLiteral("/folder.json"), Operation::ReadBytes},
        {"write over a folder", folder + QStringLiteral("/folder.json"), Operation::Write},
        {"write below a plain file", folder + QStringLiteral("/plain/inside.json"), Operation::Write},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A try block in place of EXPECT_THROW, because the caught error is examined as well.
        try {
            if (c.operation == Operation::Write)
                runTask(files.writeFile(c.path, QStringLiteral("{}")));
            else if (c.operation == Operation::ReadBytes)
                (void)runTask(files.readFileBytes(c.path));
            else
                (void)runTask(files.readFile(c.path));
            // Reached only when nothing was thrown. It records a failure without leaving the loop,
            // so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const FileAccessError &error) {
            // Must be the path the caller passed, even where the real obstacle is a parent, as
            // with "/plain/inside.json".
            EXPECT_EQ(error.path(), c.path);
            EXPECT_FALSE(error.reason().isEmpty());
            EXPECT_NE(std::string(error.what()).find(c.path.toStdString()), std::string::npos);
        }
    }
    // The two failed writes must not have removed or replaced what stood in their way.
    EXPECT_EQ(readString(folder + QStringLiteral("/plain")), std::string("x"));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/folder.json")).isDir());
}

// The old file could itself be opened for writing; only its folder is locked. The write must fail
// all the same and not fall back to overwriting the file in place, where an interruption could
// leave it half written.
TEST(FilesService, AWriteIntoAReadOnlyFolderFailsAndLeavesTheOldFile)
{
    FilesService files;
    const QString folder = files.roamingFolder() + QStringLiteral("/Session");
    const QString path = folder + QStringLiteral("/profile.json");
    writeBytes(path, "old");
    // Without write permission on the folder no new file can be created in it and none renamed
    // over the old one.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    {
        const PermissionsBind bind;
        ASSERT_TRUE(bind.active());
        EXPECT_THROW(runTask(files.writeFile(path, QStringLiteral("new"))), FileAccessError);
        // The owner-only write is tried too, so that it cannot take a way around the folder that
        // the plain write does not.
        EXPECT_THROW(runTask(files.writeFile(path, QStringLiteral("new"), FileMode::OwnerOnly)), FileAccessError);
    }
    // Given back so that the folder can be changed and removed again.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    EXPECT_EQ(readString(path), std::string("old"));
    // A temporary file left by either failed write would show up here, hidden or not.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("profile.json")});
}

TEST(FilesService, OwnerOnlyCreatesTheFile0600AndTightensAnExistingOne)
{
    FilesService files;
    const QString created = files.roamingFolder() + QStringLiteral("/Profiles.json");
    runTask(files.writeFile(created, QStringLiteral("[{\"apiKey\":\"secret\"}]"), FileMode::OwnerOnly));
    EXPECT_EQ(mode(created), 0600u);

    const QString existing = files.roamingFolder() + QStringLiteral("/Existing.json");
    writeBytes(existing, "[]");
    ::chmod(QFile::encodeName(existing).constData(), 0644);
    // The file starts at 0644, set explicitly so that the umask does not matter. The write has to
    // narrow an existing file, not only choose the mode of a new one.
    runTask(files.writeFile(existing, QStringLiteral("[1]"), FileMode::OwnerOnly));
    EXPECT_EQ(mode(existing), 0600u);
    EXPECT_EQ(readString(existing), std::string("[1]"));

    // A later plain write keeps what the file has; it never loosens a secret's file.
    runTask(files.writeFile(existing, QStringLiteral("[2]")));
    EXPECT_EQ(mode(existing), 0600u);
}

// Starts several writes to one path before waiting for any. Whichever finishes last may win, but
// the file must hold exactly one of the texts.
TEST(FilesService, WritesOfOneFileAtOnceLeaveOneWholeText)
{
    FilesService files;
    const QString path = files.localFolder() + QStringLiteral("/Metadata/Index-v4.json");
    std::vector<QString> texts;
    std::vector<QCoro::Task<>> writes;
    for (char fill : {'a', 'b', 'c', 'd', 'e', 'f'}) {
        // Each text is 256 KiB of a single letter, so a file put together from two writes, or cut
        // short, equals none of them.
        texts.push_back(QString(256 * 1024, QLatin1Char(fill)));
        writes.push_back(files.writeFile(path, texts.back()));
    }
    // QCoro tasks start when they are called, so all six writes are already under way here, and
    // this loop only waits for them in turn.
    for (QCoro::Task<> &write : writes)
        runTask(std::move(write));

    const QString result = QString::fromStdString(readString(path));
    EXPECT_NE(std::find(texts.begin(), texts.end(), result), texts.end()) << "a mix of the writes";
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Index-v4.json")});
}

} // namespace
