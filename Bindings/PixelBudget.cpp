/*
 * Works out image sizes in overflow-checked steps and holds them against one byte limit, read
 * afresh from QImageReader on each query.
 */
#include "Bindings/PixelBudget.h"

#include <QImageReader>
#include <QPixelFormat>

#include <algorithm>
#include <limits>

namespace Tavrel::Bindings {

std::optional<quint64> PixelBudget::multiply(quint64 a, quint64 b)
{
    quint64 product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        return std::nullopt;
    return product;
}

std::optional<quint64> PixelBudget::add(quint64 a, quint64 b)
{
    quint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return std::nullopt;
    return sum;
}

std::optional<quint64> PixelBudget::imageBytes(quint64 width, quint64 height, quint64 bitsPerPixel)
{
    const std::optional<quint64> rowBits = multiply(width, bitsPerPixel);
    if (!rowBits)
        return std::nullopt;
    const std::optional<quint64> paddedBits = add(*rowBits, 31);
    if (!paddedBits)
        return std::nullopt;
    // Rounds up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, 151 with the padding, so
    // 4 words or 16 bytes.
    const quint64 bytesPerLine = (*paddedBits >> 5) << 2;
    return multiply(bytesPerLine, height);
}

quint64 PixelBudget::byteLimit()
{
    const int megabytes = QImageReader::allocationLimit();
    if (megabytes <= 0)
        return quint64(MaxBytes);
    // A limit of 2048 MiB is 2^31 bytes, one over MaxBytes, and is capped.
    return std::min(quint64(megabytes) << 20, quint64(MaxBytes));
}

bool PixelBudget::allows(quint64 width, quint64 height, QImage::Format format)
{
    if (width == 0 || height == 0 || format <= QImage::Format_Invalid || format >= QImage::NImageFormats)
        return false;
    constexpr quint64 maxDimension = quint64(std::numeric_limits<int>::max());
    // Needed beside the byte limit: a one-bit row of 3000000000 pixels takes only 375000000 bytes,
    // yet its width does not fit an int.
    if (width > maxDimension || height > maxDimension)
        return false;
    const std::optional<quint64> bytes = imageBytes(width, height, QImage::toPixelFormat(format).bitsPerPixel());
    return bytes && *bytes <= byteLimit();
}

quint64 PixelBudget::pixelLimit(quint64 bytesPerPixel)
{
    // Zero bytes per pixel counts as one, which avoids dividing by zero.
    return byteLimit() / std::max<quint64>(1, bytesPerPixel);
}

} // namespace Tavrel::Bindings
