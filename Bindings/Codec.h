#pragma once

#include "Bindings/ImageInfo.h"

#include <QByteArrayView>
#include <QImage>
#include <QtGlobal>

#include <optional>

namespace Tavrel::Bindings {

// One format as the image plug-ins see it: its key, how it is recognised, identified and decoded, and whether
// its module has offered it.
struct Codec
{
    const char *format = nullptr;
    qint64 headerSize = 0;
    bool (*offered)() = nullptr;
    // `header` may be shorter than headerSize.
    bool (*recognises)(QByteArrayView header) = nullptr;
    std::optional<ImageInfo> (*identify)(QByteArrayView data) = nullptr;
    // The image at its own size; a null image when the data does not decode.
    QImage (*decode)(QByteArrayView data) = nullptr;
};

} // namespace Tavrel::Bindings
