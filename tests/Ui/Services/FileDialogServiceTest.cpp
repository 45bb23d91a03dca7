/*
 * Checks the file dialogs from the suggested name to the answer. Names are cleaned and given their
 * extension in pure functions, tested with tables. Handlers then stand in for the dialogs, and one
 * test drives the real save dialog over the main window. An empty path means a cancel throughout.
 * Handlers are set statically and must be removed before the objects they capture go out of scope.
 */
#include "Ui/Services/FileDialogService.h"

#include "tests/Support/Async.h"
#include "tests/Ui/Support/QmlHarness.h"

#include <QDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace Tavrel::Testing {

using Ui::Services::FileDialogService;
using Ui::Services::OpenFileOptions;
using Ui::Services::SaveFileOptions;

TEST(FileDialogService, SuggestedNamesAreSafeFileNames)
{
    struct Case
    {
        QString name;
        QString expected;
    };
    // Separators and control characters go first, then dots and spaces at the start.
    // "../../etc/passwd" becomes "....etcpasswd" and then "etcpasswd"; in the other order, dots
    // from the middle would end up in front. A name with nothing left falls back to "download",
    // while letters outside ASCII stay.
    const QList<Case> cases{
        {QStringLiteral("bookmarks Home server"), QStringLiteral("bookmarks Home server")},
        {QStringLiteral("bookmarks a/b"), QStringLiteral("bookmarks ab")},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral("ab")},
        {QStringLiteral("line\nbreak\t"), QStringLiteral("linebreak")},
        {QStringLiteral("..hidden.cbz"), QStringLiteral("hidden.cbz")},
        {QStringLiteral(" . .name "), QStringLiteral("name")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("etcpasswd")},
        {QStringLiteral("Ünïcode 漫画.zip"), QStringLiteral("Ünïcode 漫画.zip")},
        {QString(), QStringLiteral("download")},
        {QStringLiteral("/"), QStringLiteral("download")},
        {QStringLiteral("..."), QStringLiteral("download")},
        {QStringLiteral("a\\b"), QStringLiteral("ab")},
        // A right-to-left override would show "reporttxt.exe" as "reportexe.txt".
        {QStringLiteral("report") + QChar(0x202E) + QStringLiteral("txt.exe"), QStringLiteral("reporttxt.exe")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileDialogService::sanitizeFileName(c.name), c.expected) << c.name.toStdString();
    // The second argument replaces "download" as the name to use when nothing is left.
    EXPECT_EQ(FileDialogService::sanitizeFileName(QStringLiteral(".."), QStringLiteral("bookmarks")),
              QStringLiteral("bookmarks"));
    // A name past what a file system takes is cut, its type kept.
    const QString cut = FileDialogService::sanitizeFileName(QString(300, QChar(0x6F22)) + QStringLiteral(".json"));
    // The limit counts UTF-8 bytes, not characters. Each of the 300 characters takes three bytes,
    // so the name starts at 905 with its extension, and at most 83 of them fit beside ".json": 83
    // * 3 + 5 = 254.
    EXPECT_LE(cut.toUtf8().size(), 255);
    EXPECT_TRUE(cut.endsWith(QStringLiteral(".json"))) << cut.toStdString();
}

TEST(FileDialogService, TheSuggestionCarriesTheDefaultExtensionOnce)
{
    struct Case
    {
        QString name;
        QString extension;
        QString expected;
    };
    // The extension may come with or without its dot, and an ending that differs only in case
    // counts as present. Another extension does not: "archive.zip" becomes "archive.zip.cbz". The
    // name is cleaned and its fallback chosen as well, so an empty name with "zip" gives
    // "download.zip".
    const QList<Case> cases{
        {QStringLiteral("archive"), QStringLiteral("cbz"), QStringLiteral("archive.cbz")},
        {QStringLiteral("archive"), QStringLiteral(".cbz"), QStringLiteral("archive.cbz")},
        {QStringLiteral("archive.CBZ"), QStringLiteral("cbz"), QStringLiteral("archive.CBZ")},
        {QStringLiteral("archive.zip"), QStringLiteral("cbz"), QStringLiteral("archive.zip.cbz")},
        {QStringLiteral("archive"), QString(), QStringLiteral("archive")},
        {QStringLiteral("a/b"), QStringLiteral("json"), QStringLiteral("ab.json")},
        {QString(), QStringLiteral("zip"), QStringLiteral("download.zip")},
    };
    for (const Case &c : cases) {
        SaveFileOptions options;
        options.suggestedName = c.name;
        options.defaultExtension = c.extension;
        EXPECT_EQ(FileDialogService::suggestedFileName(options), c.expected)
            << c.name.toStdString() << " + " << c.extension.toStdString();
    }
}

TEST(FileDialogService, AHandlerStandsInForTheDialogsUntilItIsTakenAway)
{
    // The handlers write to these locals by reference, which is why both are taken away before the
    // test ends.
    SaveFileOptions seenSave;
    OpenFileOptions seenOpen;
    FileDialogService::setSaveHandler([&](SaveFileOptions options) -> QCoro::Task<QString> {
        seenSave = options;
        co_return QStringLiteral("/chosen/save.json");
    });
    FileDialogService::setOpenHandler([&](OpenFileOptions options) -> QCoro::Task<QString> {
        seenOpen = options;
        // An empty answer has to reach the caller as it is, since that is how a cancel looks.
        co_return QString();
    });

    SaveFileOptions save;
    save.suggestedName = QStringLiteral("bookmarks x");
    save.defaultExtension = QStringLiteral("json");
    save.startFolder = QStandardPaths::DocumentsLocation;
    EXPECT_EQ(runTask(FileDialogService::saveFile(save)), QStringLiteral("/chosen/save.json"));
    EXPECT_EQ(seenSave.suggestedName, QStringLiteral("bookmarks x"));
    EXPECT_EQ(seenSave.defaultExtension, QStringLiteral("json"));
    EXPECT_EQ(seenSave.startFolder, QStandardPaths::DocumentsLocation);

    OpenFileOptions open;
    open.nameFilters = {QStringLiteral("json (*.json)")};
    EXPECT_TRUE(runTask(FileDialogService::openFile(open)).isEmpty());
    EXPECT_EQ(seenOpen.nameFilters, open.nameFilters);

    // An empty function removes a handler. The last check depends on it, as the save handler would
    // otherwise answer again.
    EXPECT_TRUE(FileDialogService::setSaveHandler({}));
    EXPECT_TRUE(FileDialogService::setOpenHandler({}));
    // Without handlers and without a window there is nothing to ask: the answer is a cancel.
    EXPECT_TRUE(runTask(FileDialogService::saveFile(save)).isEmpty());
}

TEST(FileDialogService, StartFoldersAreExistingFolders)
{
    for (const auto location : {QStandardPaths::DownloadLocation, QStandardPaths::DocumentsLocation}) {
        const QString folder = FileDialogService::startFolder(location);
        // Checked apart from existence, because QDir takes an empty path as the current folder,
        // which would pass the next check.
        EXPECT_FALSE(folder.isEmpty());
        EXPECT_TRUE(QDir(folder).exists()) << folder.toStdString();
    }
}

// The dialog itself over the program's window: it opens in the start folder with the suggestion, and answers
// with the chosen file, or with nothing when it is dismissed.
TEST(FileDialogServiceWindow, TheDialogAnswersWithTheChosenFileOrNothing)
{
    // Created before the window, so that warnings from loading it are collected too.
    QmlWarnings warnings;
    MainWindowHarness harness;
    ASSERT_TRUE(harness.start());
    const QString downloads = FileDialogService::startFolder(QStandardPaths::DownloadLocation);

    struct Case
    {
        bool accept;
        QString expected;
    };
    // The suggested name has no extension, so the accepted path also shows that the default one
    // was added.
    const QList<Case> cases{
        {true, QDir(downloads).filePath(QStringLiteral("My archive.cbz"))},
        {false, QString()},
    };
    for (const Case &c : cases) {
        SaveFileOptions options;
        options.suggestedName = QStringLiteral("My archive");
        options.defaultExtension = QStringLiteral("cbz");
        // No value means that the dialog is still open; an empty string means that it was
        // dismissed. A plain string could not tell the two apart.
        std::optional<QString> answer;
        // The lambda is kept in a variable because its coroutine reaches the captures through the
        // lambda object, which must live until the coroutine ends. A temporary would be gone after
        // the first suspension.
        auto task = [&]() -> QCoro::Task<> { answer = co_await FileDialogService::saveFile(options); };
        auto running = task();
        QObject *dialog = nullptr;
        // The dialog appears only after the event loop has run, so the test polls for it by object
        // name.
        ASSERT_TRUE(MainWindowHarness::waitFor([&] {
            dialog = findObject(harness.window(), QStringLiteral("fileDialog"));
            return dialog != nullptr;
        }));
        // The dialog's properties are read before it is answered, since it goes away afterwards.
        EXPECT_EQ(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(downloads));
        EXPECT_EQ(dialog->property("selectedFile").toUrl().fileName(), QStringLiteral("My archive.cbz"));
        EXPECT_EQ(dialog->property("defaultSuffix").toString(), QStringLiteral("cbz"));
        // The slot is called by name because the test knows the dialog only as a QObject.
        QMetaObject::invokeMethod(dialog, c.accept ? "accept" : "reject");
        ASSERT_TRUE(MainWindowHarness::waitFor([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.expected);
        // Waits for the old dialog to go, or the search in the next case could find it instead of
        // the new one.
        EXPECT_TRUE(MainWindowHarness::waitFor(
            [&] { return findObject(harness.window(), QStringLiteral("fileDialog")) == nullptr; }));
    }
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

} // namespace Tavrel::Testing
