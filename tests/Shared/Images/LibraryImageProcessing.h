#pragma once

#include "Shared/Services/ImageProcessingService.h"

namespace Tavrel::Testing {

// The core's decoding over the image library, as the desktop one does it.
class LibraryImageProcessing : public Shared::Services::ImageProcessingService
{
public:
    QCoro::Task<> init() override { co_return; }
    QCoro::Task<QImage> byteToBitmap(QByteArray bytes, QSize decodeSize) override
    {
        co_return decode(bytes, decodeSize);
    }
};

} // namespace Tavrel::Testing
