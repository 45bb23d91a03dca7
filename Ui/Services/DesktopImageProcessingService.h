#pragma once

#include "Shared/Services/ImageProcessingService.h"

#include <functional>

namespace Tavrel::Ui::Services {

// Decodes the server's image bytes on the thread pool at the size asked for times the screen's render scaling,
// through the desktop's one decode routine (ImageDecoder): with its pixel cap, and with a null image for bytes
// that are missing, broken or too large.
class DesktopImageProcessingService : public Shared::Services::ImageProcessingService
{
public:
    // The device pixels per layout unit that decodes are made for, read on the UI thread at each call.
    using ScalingSource = std::function<double()>;

    // Without a source, the platform's render scaling (platformRenderScaling()).
    explicit DesktopImageProcessingService(ScalingSource scaling = {});

    QCoro::Task<> init() override;
    // UI thread; the decode runs on the thread pool.
    QCoro::Task<QImage> byteToBitmap(QByteArray bytes, QSize decodeSize) override;
    // UI thread; fetched through the process's thumbnail pipeline and decoded on the pool, so that neither the
    // reply nor the decode waits for the UI thread, which takes every picture ready at once in one turn.
    QCoro::Task<QImage> thumbnailToBitmap(std::shared_ptr<Shared::Services::ImagesService> images, QString id,
                                          int page, QSize decodeSize,
                                          Shared::Http::CancellationToken unwanted = {}) override;

    // The render scaling that the desktop platform keeps for the main window; before there is one (or without
    // the desktop platform in the container), the application's device pixel ratio. UI thread.
    [[nodiscard]] static double platformRenderScaling();

private:
    ScalingSource m_scaling;
};

} // namespace Tavrel::Ui::Services
