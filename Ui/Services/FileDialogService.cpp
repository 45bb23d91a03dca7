#include "Ui/Services/FileDialogService.h"

#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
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
    if (!Shared::Services::Service::isBuilt())
        return nullptr;
    auto platform = std::dynamic_pointer_cast<DesktopPlatformService>(
        Shared::Services::Service::resolve<Shared::Services::PlatformService>());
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
    QObject::connect(dialog.data(), SIGNAL(finished(bool)), outcome.data(), SLOT(report(bool)));
    QObject::connect(dialog.data(), &QObject::destroyed, outcome.data(), [outcome] {
        if (outcome)
            outcome->report(false);
    });
    QMetaObject::invokeMethod(dialog.data(), "open");
    const bool accepted = co_await qCoro(outcome.data(), &FileDialogOutcome::reported);
    if (dialog)
        QObject::disconnect(dialog.data(), nullptr, outcome.data(), nullptr);
    outcome->deleteLater();
    QString path;
    if (accepted && dialog) {
        const QUrl chosen = dialog->property("selectedFile").toUrl();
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
    return std::exchange(saveHandler(), std::move(handler));
}

FileDialogService::OpenHandler FileDialogService::setOpenHandler(OpenHandler handler)
{
    return std::exchange(openHandler(), std::move(handler));
}

QString FileDialogService::sanitizeFileName(const QString &name, const QString &fallback)
{
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c.category() == QChar::Other_Control)
            continue;
        clean.append(c);
    }
    qsizetype start = 0;
    while (start < clean.size() && (clean.at(start) == QLatin1Char('.') || clean.at(start).isSpace()))
        ++start;
    qsizetype end = clean.size();
    while (end > start && clean.at(end - 1).isSpace())
        --end;
    clean = clean.mid(start, end - start);
    return clean.isEmpty() ? fallback : clean;
}

QString FileDialogService::suggestedFileName(const SaveFileOptions &options)
{
    QString extension = options.defaultExtension;
    extension.remove(QLatin1Char('.'));
    extension = sanitizeFileName(extension, QString());
    QString name = sanitizeFileName(options.suggestedName);
    const QString suffix = QLatin1Char('.') + extension;
    if (!extension.isEmpty() && !name.endsWith(suffix, Qt::CaseInsensitive))
        name += suffix;
    return name;
}

QString FileDialogService::startFolder(QStandardPaths::StandardLocation location)
{
    const QString folder = QStandardPaths::writableLocation(location);
    if (!folder.isEmpty() && QDir(folder).exists())
        return folder;
    return QDir::homePath();
}

QCoro::Task<QString> FileDialogService::showSaveDialog(QQuickWindow *window, SaveFileOptions options)
{
    const QString folder = startFolder(options.startFolder);
    QString extension = options.defaultExtension;
    extension.remove(QLatin1Char('.'));
    QVariantMap properties{
        {QStringLiteral("fileMode"), saveFileMode},
        {QStringLiteral("currentFolder"), QUrl::fromLocalFile(folder)},
        {QStringLiteral("selectedFile"), QUrl::fromLocalFile(QDir(folder).filePath(suggestedFileName(options)))},
        {QStringLiteral("defaultSuffix"), extension},
    };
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
    if (!options.nameFilters.isEmpty())
        properties.insert(QStringLiteral("nameFilters"), options.nameFilters);
    if (!options.title.isEmpty())
        properties.insert(QStringLiteral("title"), options.title);
    co_return co_await showDialog(window, std::move(properties));
}

} // namespace Tavrel::Ui::Services

#include "FileDialogService.moc"
