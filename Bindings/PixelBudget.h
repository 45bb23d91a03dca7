#pragma once

#include <QImage>
#include <QtGlobal>

#include <optional>

namespace Tavrel::Bindings {

// Size arithmetic for images whose dimensions come from a file. Every product is checked 64-bit arithmetic: a
// hostile header must give an error, not a wrapped size or an allocation that the process cannot survive
// (libavif 0.11 aborts when its allocator fails).
class PixelBudget
{
public:
    PixelBudget() = delete;

    // No decoded image, and no encoded input, may reach 2^31 bytes.
    static constexpr qint64 MaxBytes = 0x7fffffff;

    [[nodiscard]] static std::optional<quint64> multiply(quint64 a, quint64 b);
    [[nodiscard]] static std::optional<quint64> add(quint64 a, quint64 b);

    // Bytes of an image of that size, each row padded to 32 bits as QImage pads it; nothing on overflow.
    [[nodiscard]] static std::optional<quint64> imageBytes(quint64 width, quint64 height, quint64 bitsPerPixel);

    // The most bytes a decoded image may take: the image library's allocation limit (QImageReader's, in MiB,
    // where 0 means none), never more than MaxBytes.
    [[nodiscard]] static quint64 byteLimit();

    // Whether an image of that size and format may be made: not empty, within QImage's int dimensions and within
    // byteLimit(). Asked before a decoder is given the size, so a file whose header claims a huge image fails
    // before anything of that size is allocated.
    [[nodiscard]] static bool allows(quint64 width, quint64 height, QImage::Format format);

    // The most pixels an image of that many bytes per pixel may have under byteLimit().
    [[nodiscard]] static quint64 pixelLimit(quint64 bytesPerPixel);
};

} // namespace Tavrel::Bindings
