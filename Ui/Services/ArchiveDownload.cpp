#include "Ui/Services/ArchiveDownload.h"

#include "Shared/Extensions/PoolTask.h"
#include "Shared/Extensions/ScopeGuard.h"
#include "Shared/Messages/ShowNotification.h"
#include "Shared/ViewModels/Base/ArchiveBaseViewModel.h"
#include "Ui/Resources/ResourceLoader.h"
#include "Ui/Services/FileDialogService.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <qcoro/qcorofuture.h>

#include <sys/stat.h>

#include <atomic>
#include <memory>

namespace Tavrel::Ui::Services {

using Shared::Extensions::PoolTask;
using Shared::Messages::NotificationSeverity;
using Shared::Messages::ShowNotification;
using Shared::Models::DownloadPayload;
using Shared::ViewModels::Base::ArchiveBaseViewModel;

namespace {

// Progress is shown in steps of this many percent; small copies show none.
constexpr int progressStep = 10;
constexpr qint64 progressThreshold = qint64(16) << 20;

QString itemText(const QString &key, const QString &value = {})
{
    QString text = Resources::ResourceLoader::lookUp(QStringLiteral("Items/") + key);
    // Not QString::arg: a "%1" in a file name would be read as a place of its own.
    return text.replace(QLatin1String("{0}"), value);
}

} // namespace

bool ArchiveDownload::canMove(const DownloadPayload &payload, const QString &path)
{
    if (!payload.isFile())
        return false;
    struct stat source {};
    struct stat target {};
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    return ::stat(QFile::encodeName(payload.filePath()).constData(), &source) == 0
        && ::stat(folder.constData(), &target) == 0 && source.st_dev == target.st_dev;
}

QString ArchiveDownload::writePayload(DownloadPayload &payload, const QString &path, const Progress &progress)
{
    return payload.saveTo(path, progress);
}

QCoro::Task<> ArchiveDownload::saveAsync(ArchiveBaseViewModel &vm)
{
    QPointer<ArchiveBaseViewModel> model(&vm);
    // Down on every way out, unless the view model went first.
    auto flag = Shared::Extensions::ScopeGuard::raise(&vm, &ArchiveBaseViewModel::setDownloadFlag);
    std::optional<DownloadPayload> payload = co_await vm.downloadArchive();
    if (!payload || !model)
        co_return;

    SaveFileOptions options;
    options.suggestedName = payload->name.isEmpty() ? vm.archiveId() : payload->name;
    options.defaultExtension = payload->type;
    options.startFolder = QStandardPaths::DownloadLocation;
    const QString path = co_await FileDialogService::saveFile(std::move(options));
    flag.runNow();
    if (path.isEmpty())
        co_return;

    const QString shownName = QFileInfo(path).fileName();
    const bool showProgress = payload->size() >= progressThreshold && !canMove(*payload, path);
    auto reported = std::make_shared<std::atomic<int>>(0);
    Progress progress;
    if (showProgress) {
        const QString title = itemText(QStringLiteral("Archive/DownloadSaving"), shownName);
        // The table is read here, on the UI thread; the writer only fills the number in.
        const QString pattern = itemText(QStringLiteral("Archive/DownloadProgress"), QStringLiteral("{0}"));
        progress = [title, pattern, reported](qint64 written, qint64 total) {
            const int percent = total > 0 ? static_cast<int>(written * 100 / total) : 100;
            const int step = percent / progressStep * progressStep;
            if (reported->exchange(step) == step)
                return;
            // The bar lives on the UI thread; the write goes on meanwhile.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [title, text = QString(pattern).replace(QLatin1String("{0}"), QString::number(step))] {
                    ShowNotification::send(title, text, 0, NotificationSeverity::Informational);
                },
                Qt::QueuedConnection);
        };
        ShowNotification::send(title, QString(pattern).replace(QLatin1String("{0}"), QStringLiteral("0")), 0,
               NotificationSeverity::Informational);
    }

    QFuture<QString> writing = PoolTask::run(
        [payload = std::move(*payload), path, progress]() mutable { return writePayload(payload, path, progress); });
    const QString error = co_await writing;
    if (!error.isEmpty()) {
        ShowNotification::send(itemText(QStringLiteral("Archive/DownloadFailed")), error, 0, NotificationSeverity::Error);
        co_return;
    }
    // What stands in the bar after a copy with progress is its end; a quick move or write needs no word.
    if (showProgress)
        ShowNotification::send(itemText(QStringLiteral("Archive/DownloadSaved")),
               itemText(QStringLiteral("Archive/DownloadSavedFile"), path), 8000,
               NotificationSeverity::Success);
}

} // namespace Tavrel::Ui::Services
