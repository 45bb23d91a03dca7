#pragma once

#include "Shared/Services/ImageProcessingService.h"

namespace Tavrel::Ui::Services {

// Decodes the server's image bytes on the thread pool through the image library, at the size asked for.
class DesktopImageProcessingService : public Shared::Services::ImageProcessingService
{
public:
    QCoro::Task<> init() override;
    QCoro::Task<QImage> byteToBitmap(QByteArray bytes, QSize decodeSize) override;
};

} // namespace Tavrel::Ui::Services
