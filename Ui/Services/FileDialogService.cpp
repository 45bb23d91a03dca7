/*
 * Asks the user for a file to save or open and returns its local path, or an empty string when
 * there is none. A handler set for the process takes the request first; without one, the options
 * become properties of a QML dialog on the main window. The coroutine then sleeps until that
 * dialog reports or is destroyed.
 */
#include "Ui/Services/FileDialogService.h"

#include "Shared/Models/DownloadPayload.h"
#include "Ui/Resources/ModuleUrl.h"
#include "Ui/Services/DesktopPlatformService.h"

#include <QDir>
#include <QLoggingCategory>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <qcoro/qcorosignal.h>

#include <memory>

namespace Tavrel::Ui::Services {

namespace {

Q_LOGGING_CATEGORY(lcFileDialogs, "tavrel.filedialogs")

FileDialogService::SaveHandler &saveHandler()
{
    // Created on first use and handed out by reference, so the setter below can exchange the very
    // handler that saveFile() reads.
    static FileDialogService::SaveHandler handler;
    return handler;
}

FileDialogService::OpenHandler &openHandler()
{
    static FileDialogService::OpenHandler handler;
    return handler;
}

// The values of QtQuick.Dialogs' FileDialog.fileMode.
constexpr int openFileMode = 0;
constexpr int saveFileMode = 2;

QQuickWindow *mainWindow()
{
    // Null without a platform or without a window; showDialog() turns both into a warning and an
    // empty path.
    DesktopPlatformService *platform = DesktopPlatformService::current();
    return platform ? platform->topLevel() : nullptr;
}

} // namespace

// Turns the view's one report into a signal a coroutine can wait for.
class FileDialogOutcome : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

public Q_SLOTS:
    void report(bool accepted) { Q_EMIT reported(accepted); }

Q_SIGNALS:
    void reported(bool accepted);
};

namespace {

QCoro::Task<QString> showDialog(QQuickWindow *window, QVariantMap properties)
{
    // A window that was not created by QML has no engine, and nothing could load the view then.
    QQmlEngine *engine = window ? qmlEngine(window) : nullptr;
    if (!engine) {
        qCWarning(lcFileDialogs) << "no window to show a file dialog on";
        co_return QString();
    }
    properties.insert(QStringLiteral("parentWindow"), QVariant::fromValue(static_cast<QObject *>(window)));
    QQmlComponent component(engine, Resources::moduleUrl(QStringLiteral("Services/FileDialogView.qml")));
    QPointer<QObject> dialog = component.createWithInitialProperties(properties);
    if (!dialog) {
        qCWarning(lcFileDialogs).noquote() << "the file dialog did not load:" << component.errorString();
        co_return QString();
    }
    // The dialog goes with the window at the latest, so an answer never reaches a dead view.
    dialog->setParent(window);
    // Both go later, never from inside the signal that resumes this coroutine.
    QPointer<FileDialogOutcome> outcome = new FileDialogOutcome;
    // The finished signal is declared in QML and has no C++ member pointer, so the connection is
    // made by name. That is why the outcome object offers a slot.
    QObject::connect(dialog.data(), SIGNAL(finished(bool)), outcome.data(), SLOT(report(bool)));
    // A dialog destroyed while open, for instance along with its window, counts as cancelled.
    // Without this the coroutine would never resume.
    QObject::connect(dialog.data(), &QObject::destroyed, outcome.data(), [outcome] {
        if (outcome)
            outcome->report(false);
    });
    QMetaObject::invokeMethod(dialog.data(), "open");
    const bool accepted = co_await qCoro(outcome.data(), &FileDialogOutcome::reported);
    // Cut before the dialog is deleted below, as its destroyed signal would otherwise report a
    // second time.
    if (dialog)
        QObject::disconnect(dialog.data(), nullptr, outcome.data(), nullptr);
    outcome->deleteLater();
    QString path;
    // The dialog is tested again because it may have gone during the wait; the path then stays
    // empty.
    if (accepted && dialog) {
        const QUrl chosen = dialog->property("selectedFile").toUrl();
        // An address that is no local file has no path to return, so the caller sees the same
        // empty string as after a cancel.
        if (chosen.isLocalFile())
            path = chosen.toLocalFile();
    }
    if (dialog)
        dialog->deleteLater();
    co_return path;
}

} // namespace

QCoro::Task<QString> FileDialogService::saveFile(SaveFileOptions options)
{
    // The handler is copied into the coroutine, so replacing it while this call is still waiting
    // does not destroy the one in use.
    if (const SaveHandler handler = saveHandler())
        co_return co_await handler(std::move(options));
    co_return co_await showSaveDialog(mainWindow(), std::move(options));
}

QCoro::Task<QString> FileDialogService::openFile(OpenFileOptions options)
{
    if (const OpenHandler handler = openHandler())
        co_return co_await handler(std::move(options));
    co_return co_await showOpenDialog(mainWindow(), std::move(options));
}

FileDialogService::SaveHandler FileDialogService::setSaveHandler(SaveHandler handler)
{
    // Returns the handler replaced, so a caller can put it back later. An empty one brings the
    // real dialog back.
    return std::exchange(saveHandler(), std::move(handler));
}

FileDialogService::OpenHandler FileDialogService::setOpenHandler(OpenHandler handler)
{
    return std::exchange(openHandler(), std::move(handler));
}

QString FileDialogService::sanitizeFileName(const QString &name, const QString &fallback)
{
    // Separators go before the name is made plain, which would keep only what follows the last one.
    QString joined = name;
    // With "a/b.cbz" this gives "ab.cbz", where the plain name alone would have been "b.cbz".
    joined.remove(QLatin1Char('/'));
    joined.remove(QLatin1Char('\\'));
    const QString clean = Shared::Models::DownloadPayload::plainFileName(joined);
    // The fallback is returned as given, without being cleaned itself.
    return clean.isEmpty() ? fallback : clean;
}

QString FileDialogService::suggestedFileName(const SaveFileOptions &options)
{
    // Sanitising drops a leading dot, so ".cbz" and "cbz" both come out as the bare extension.
    const QString extension = sanitizeFileName(options.defaultExtension, QString());
    QString name = sanitizeFileName(options.suggestedName);
    const QString suffix = QLatin1Char('.') + extension;
    // "Vol 1" with the extension ".cbz" becomes "Vol 1.cbz", while "Vol 1.CBZ" already ends in it
    // and stays. An empty extension adds nothing, not even a dot.
    if (!extension.isEmpty() && !name.endsWith(suffix, Qt::CaseInsensitive))
        name += suffix;
    return name;
}

QString FileDialogService::startFolder(QStandardPaths::StandardLocation location)
{
    const QString folder = QStandardPaths::writableLocation(location);
    // The system can name a folder that was never created, so its existence is checked before the
    // home folder is used instead.
    if (!folder.isEmpty() && QDir(folder).exists())
        return folder;
    return QDir::homePath();
}

QCoro::Task<QString> FileDialogService::showSaveDialog(QQuickWindow *window, SaveFileOptions options)
{
    const QString folder = startFolder(options.startFolder);
    // The options are this coroutine's own copy, so the caller's stay unchanged. The suffix
    // property gets the bare extension, and the suggested name comes out the same with or without
    // the dot.
    if (options.defaultExtension.startsWith(QLatin1Char('.')))
        options.defaultExtension.remove(0, 1);
    QVariantMap properties{
        {QStringLiteral("fileMode"), saveFileMode},
        {QStringLiteral("currentFolder"), QUrl::fromLocalFile(folder)},
        {QStringLiteral("selectedFile"), QUrl::fromLocalFile(QDir(folder).filePath(suggestedFileName(options)))},
        {QStringLiteral("defaultSuffix"), options.defaultExtension},
    };
    // An empty title is left out, not passed on, so the view keeps its own value for the property.
    if (!options.title.isEmpty())
        properties.insert(QStringLiteral("title"), options.title);
    co_return co_await showDialog(window, std::move(properties));
}

QCoro::Task<QString> FileDialogService::showOpenDialog(QQuickWindow *window, OpenFileOptions options)
{
    QVariantMap properties{
        {QStringLiteral("fileMode"), openFileMode},
        {QStringLiteral("currentFolder"), QUrl::fromLocalFile(startFolder(options.startFolder))},
    };
    // Without filters the property is not set at all, which leaves the choice of files to the
    // view.
    if (!options.nameFilters.isEmpty())
        properties.insert(QStringLiteral("nameFilters"), options.nameFilters);
    if (!options.title.isEmpty())
        properties.insert(QStringLiteral("title"), options.title);
    co_return co_await showDialog(window, std::move(properties));
}

} // namespace Tavrel::Ui::Services

#include "FileDialogService.moc"
