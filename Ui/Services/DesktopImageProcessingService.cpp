#include "Ui/Services/DesktopImageProcessingService.h"

#include "Shared/Extensions/PoolTask.h"
#include "Shared/Services/ThumbnailPipeline.h"
#include "Ui/Services/DesktopPlatformService.h"
#include "Ui/Services/ImageDecoder.h"

#include <QGuiApplication>
#include <qcoro/qcorofuture.h>

#include <utility>

namespace Tavrel::Ui::Services {

using Shared::Extensions::PoolTask;

DesktopImageProcessingService::DesktopImageProcessingService(ScalingSource scaling)
    : m_scaling(std::move(scaling))
{
    // Made on the UI thread at start-up, before any worker reads an image: the limit is in place for every
    // reader of the process (the core's size probes too), not written while one of them reads it.
    ImageDecoder::configureLimits();
}

QCoro::Task<> DesktopImageProcessingService::init()
{
    co_return;
}

QCoro::Task<QImage> DesktopImageProcessingService::byteToBitmap(QByteArray bytes, QSize decodeSize)
{
    if (bytes.isEmpty())
        co_return QImage();
    const double scaling = m_scaling ? m_scaling() : platformRenderScaling();
    // The arguments go in by value and the future is a local: g++ 12 destroys the captures of a lambda made
    // inside a co_await expression twice.
    QFuture<QImage> decoded = PoolTask::run(&ImageDecoder::decode, std::move(bytes), decodeSize, scaling);
    co_return co_await decoded;
}

QCoro::Task<QImage> DesktopImageProcessingService::thumbnailToBitmap(
    std::shared_ptr<Shared::Services::ImagesService> images, QString id, int page, QSize decodeSize,
    Shared::Http::CancellationToken unwanted)
{
    const double scaling = m_scaling ? m_scaling() : platformRenderScaling();
    Shared::Services::ThumbnailPipeline::Decode decode = [decodeSize, scaling](const QByteArray &bytes) {
        return ImageDecoder::decode(bytes, decodeSize, scaling);
    };
    QCoro::Task<QImage> decoding = Shared::Services::ThumbnailPipeline::instance().decoded(
        std::move(images), std::move(id), page, std::move(decode), std::move(unwanted));
    co_return co_await std::move(decoding);
}

double DesktopImageProcessingService::platformRenderScaling()
{
    // A container without a platform (some tests) falls back like a program without a window.
    if (const DesktopPlatformService *platform = DesktopPlatformService::current())
        return platform->renderScaling();
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

} // namespace Tavrel::Ui::Services
