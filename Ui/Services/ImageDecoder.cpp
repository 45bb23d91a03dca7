#include "Ui/Services/ImageDecoder.h"

#include "Shared/Services/CrashReporter.h"
#include "Shared/Services/ImageProcessingService.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace Tavrel::Ui::Services {

namespace {

// Broken thumbnails are common on a real server: their notes are for debugging only.
Q_LOGGING_CATEGORY(lcDecoding, "tavrel.images", QtWarningMsg)

// Far above any side that survives the caps, far below where int arithmetic wraps.
constexpr double LargestSide = double(1 << 24);

double halfToEven(double value)
{
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction > 0.5)
        return below + 1;
    if (fraction < 0.5)
        return below;
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

// Transparency stays, premultiplied as the scene graph blends it; opaque images lose nothing as RGB32, and both
// are what a texture takes without another conversion on the render thread.
bool toDisplayFormat(QImage &image)
{
    const QImage::Format wanted = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != wanted)
        image.convertTo(wanted);
    return !image.isNull() && image.format() == wanted;
}

} // namespace

int ImageDecoder::devicePixels(int layoutUnits, double scaling)
{
    if (layoutUnits < 1)
        return 0;
    if (!(scaling > 0) || !std::isfinite(scaling))
        scaling = 1.0;
    const double pixels = std::min(halfToEven(double(layoutUnits) * scaling), LargestSide);
    // A set size never becomes "not set" under a small scaling: that would decode the whole image.
    return std::max(1, int(pixels));
}

QSize ImageDecoder::deviceSize(QSize layoutSize, double scaling)
{
    return QSize(devicePixels(layoutSize.width(), scaling), devicePixels(layoutSize.height(), scaling));
}

QSize ImageDecoder::decodedSize(QSize imageSize, QSize target)
{
    if (imageSize.isEmpty())
        return QSize();
    const int largest = int(LargestSide);
    const QSize clamped(std::clamp(target.width(), 0, largest), std::clamp(target.height(), 0, largest));
    const QSize scaled = Shared::Services::ImageProcessingService::scaledDecodeSize(imageSize, clamped);
    double width = scaled.width();
    double height = scaled.height();
    const double factor = std::min({1.0, MaxSide / width, MaxSide / height,
                                    std::sqrt(double(MaxBytes) / 4 / (width * height))});
    if (factor < 1) {
        width = std::max(1.0, std::floor(width * factor));
        height = std::max(1.0, std::floor(height * factor));
    }
    return QSize(int(width), int(height));
}

bool ImageDecoder::acceptsSource(QSize imageSize, bool scaledWhileDecoding)
{
    if (imageSize.isEmpty())
        return false;
    if (scaledWhileDecoding)
        return imageSize.width() <= MaxScaledSourceSide && imageSize.height() <= MaxScaledSourceSide;
    return double(imageSize.width()) * imageSize.height() * 4 <= double(MaxSourceBytes);
}

QImage ImageDecoder::decodePixels(const QByteArray &bytes, QSize target)
{
    configureLimits();
    if (bytes.isEmpty() || Shared::Services::ImageProcessingService::isCutShortPng(bytes))
        return QImage();
    try {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        QImage image;
        const QSize own = reader.size();
        if (own.isValid() && !own.isEmpty()) {
            const QSize size = decodedSize(own, target);
            // A reader that scales while it decodes skips most of the work; the others decode whole and are
            // scaled below.
            const bool scaling = size != own && reader.supportsOption(QImageIOHandler::ScaledSize);
            // Of the readers that take a size, only JPEG's allocates no more than the reduced image; the others
            // (the JPEG XL and AVIF ones among them) decode whole and then scale.
            const bool scaledWhileDecoding =
                scaling && reader.format() == "jpeg" && size.width() <= own.width() && size.height() <= own.height();
            if (!acceptsSource(own, scaledWhileDecoding)) {
                qCDebug(lcDecoding) << "refused an image of" << own;
                return QImage();
            }
            if (scaling)
                reader.setScaledSize(size);
            if (!reader.read(&image)) {
                qCDebug(lcDecoding) << "could not decode:" << reader.errorString();
                return QImage();
            }
            if (image.size() != size)
                image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        } else {
            // The header does not tell the size: decoding is the only way to learn it, under the library's
            // allocation limit.
            if (!reader.read(&image)) {
                qCDebug(lcDecoding) << "could not decode:" << reader.errorString();
                return QImage();
            }
            if (!acceptsSource(image.size(), false)) {
                qCDebug(lcDecoding) << "refused an image of" << image.size();
                return QImage();
            }
            const QSize size = decodedSize(image.size(), target);
            if (image.size() != size)
                image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        if (image.isNull() || !toDisplayFormat(image))
            return QImage();
        return image;
    } catch (...) {
        Shared::Services::CrashReporter::captureCurrent(QStringLiteral("decoding an image"));
        return QImage();
    }
}

QImage ImageDecoder::decode(const QByteArray &bytes, QSize layoutSize, double scaling)
{
    return decodePixels(bytes, deviceSize(layoutSize, scaling));
}

void ImageDecoder::configureLimits()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(AllocationLimitMiB); });
}

} // namespace Tavrel::Ui::Services
