#pragma once

#include <QImage>
#include <QSize>

namespace Tavrel::Bindings {

// What a codec tells of an image from its header, without decoding pixels: the size it decodes to, the format of
// the QImage it gives and the bits per sample that the file stores.
struct ImageInfo
{
    QSize size;
    QImage::Format format = QImage::Format_Invalid;
    int bitsPerSample = 0;
};

} // namespace Tavrel::Bindings
