#include "Ui/Services/DesktopImageProcessingService.h"

#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Ui/Services/DesktopPlatformService.h"
#include "Ui/Services/ImageDecoder.h"

#include <QGuiApplication>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <utility>

namespace Tavrel::Ui::Services {

DesktopImageProcessingService::DesktopImageProcessingService(ScalingSource scaling)
    : m_scaling(std::move(scaling))
{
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
    QFuture<QImage> decoded = QtConcurrent::run(&ImageDecoder::decode, std::move(bytes), decodeSize, scaling);
    co_return co_await decoded;
}

double DesktopImageProcessingService::platformRenderScaling()
{
    if (Shared::Services::Service::isBuilt()) {
        try {
            const auto platform = std::dynamic_pointer_cast<DesktopPlatformService>(
                Shared::Services::Service::resolve<Shared::Services::PlatformService>());
            if (platform)
                return platform->renderScaling();
        } catch (...) {
            // A container without a platform (some tests) falls back like a program without a window.
        }
    }
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

} // namespace Tavrel::Ui::Services
