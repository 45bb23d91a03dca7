#include "Ui/Services/DesktopImageProcessingService.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace Tavrel::Ui::Services {

QCoro::Task<> DesktopImageProcessingService::init()
{
    co_return;
}

QCoro::Task<QImage> DesktopImageProcessingService::byteToBitmap(QByteArray bytes, QSize decodeSize)
{
    if (bytes.isEmpty())
        co_return QImage();
    QFuture<QImage> decoded = QtConcurrent::run([bytes, decodeSize] { return decode(bytes, decodeSize); });
    co_return co_await decoded;
}

} // namespace Tavrel::Ui::Services
