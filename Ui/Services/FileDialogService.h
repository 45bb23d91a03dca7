#pragma once

#include <QObject>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>

class QQuickWindow;

namespace Tavrel::Ui::Services {

// What a save dialog proposes.
struct SaveFileOptions
{
    // The file name shown in the dialog; made safe to suggest (see sanitizeFileName) before it is shown.
    QString suggestedName;
    // An extension, with or without its dot ("cbz", ".cbz"); the suggestion carries it, and the dialog adds it
    // to a name typed without one. Empty for none.
    QString defaultExtension;
    QStandardPaths::StandardLocation startFolder = QStandardPaths::DownloadLocation;
    QString title;
};

// What an open dialog offers: one file, of the types the filters name ("JSON (*.json)"; none for any file).
struct OpenFileOptions
{
    QStringList nameFilters;
    QStandardPaths::StandardLocation startFolder = QStandardPaths::DocumentsLocation;
    QString title;
};

// The save and open dialogs of the program, over its main window. Both answer with a local path, empty when
// the user cancelled (or no window could show the dialog). Tests put a handler of their own in place of the
// dialogs, so that no test shows one.
//
// UI thread.
class FileDialogService
{
public:
    using SaveHandler = std::function<QCoro::Task<QString>(SaveFileOptions)>;
    using OpenHandler = std::function<QCoro::Task<QString>(OpenFileOptions)>;

    [[nodiscard]] static QCoro::Task<QString> saveFile(SaveFileOptions options);
    [[nodiscard]] static QCoro::Task<QString> openFile(OpenFileOptions options);

    // Replaces the dialogs (an empty handler brings them back); gives the handler that was in place.
    static SaveHandler setSaveHandler(SaveHandler handler);
    static OpenHandler setOpenHandler(OpenHandler handler);

    // A file name that can be suggested: separators ("/" and backslash) dropped, then made plain as a downloaded
    // name is (DownloadPayload::plainFileName: no control or direction-override characters, no leading dots or
    // blanks that would hide it or make it odd, no trailing blanks, at most 255 bytes); `fallback` when nothing
    // is left.
    [[nodiscard]] static QString sanitizeFileName(const QString &name,
                                                  const QString &fallback = QStringLiteral("download"));
    // The name the dialog proposes: the sanitised name, with ".<extension>" added unless it already ends so.
    [[nodiscard]] static QString suggestedFileName(const SaveFileOptions &options);
    // The folder a dialog starts in: the standard location, else the home folder.
    [[nodiscard]] static QString startFolder(QStandardPaths::StandardLocation location);

    // The dialogs themselves, over `window`; what the handlers stand in for.
    [[nodiscard]] static QCoro::Task<QString> showSaveDialog(QQuickWindow *window, SaveFileOptions options);
    [[nodiscard]] static QCoro::Task<QString> showOpenDialog(QQuickWindow *window, OpenFileOptions options);
};

} // namespace Tavrel::Ui::Services
