#include "Shared/Services/ImageProcessingService.h"

#include "Shared/Extensions/PoolTask.h"
#include "Shared/Services/ImagesService.h"

#include <QBuffer>
#include <QImageReader>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tavrel::Shared::Services {

namespace {

// A side that follows a very long or very narrow image can leave int's range; it is held at its edge.
int side(double scaled)
{
    return int(std::clamp(scaled, 1.0, double(std::numeric_limits<int>::max())));
}

} // namespace

QCoro::Task<QSize> ImageProcessingService::getImageSize(QByteArray bytes)
{
    if (bytes.isEmpty())
        co_return QSize(0, 0);
    // The bytes go in as an argument, not as a lambda capture: g++ 12 destroys a capturing lambda that is
    // created inside a co_await expression twice.
    co_return co_await Extensions::PoolTask::run(&ImageProcessingService::identifySize, bytes);
}

QCoro::Task<QImage> ImageProcessingService::thumbnailToBitmap(std::shared_ptr<ImagesService> images, QString id,
                                                             int page, QSize decodeSize,
                                                             Http::CancellationToken unwanted)
{
    QCoro::Task<std::optional<QByteArray>> fetching = images->getThumbnailCached(id, page, false, false);
    const std::optional<QByteArray> bytes = co_await std::move(fetching);
    if (unwanted.isCancelled())
        co_return QImage();
    QCoro::Task<QImage> decoding = byteToBitmap(bytes.value_or(QByteArray()), decodeSize);
    co_return co_await std::move(decoding);
}

QSize ImageProcessingService::identifySize(const QByteArray &bytes)
{
    if (bytes.isEmpty() || isCutShortPng(bytes))
        return QSize(0, 0);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QSize size = reader.size();
    // Some handlers cannot tell the size from the header; decoding is the only way left there.
    if (!size.isValid() && reader.canRead())
        size = reader.read().size();
    if (!size.isValid() || size.isEmpty())
        return QSize(0, 0);
    return size;
}

bool ImageProcessingService::isCutShortPng(const QByteArray &bytes)
{
    static constexpr char signature[] = "\x89PNG\r\n\x1a\n";
    if (!bytes.startsWith(QByteArrayView(signature, 8)))
        return false;
    // Each chunk: a 4-byte big-endian length, the type, the data, a 4-byte check sum.
    qsizetype at = 8;
    while (bytes.size() - at >= 8) {
        const auto byte = [&](qsizetype i) { return quint32(quint8(bytes[at + i])); };
        const quint64 length = (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
        const QByteArrayView type(bytes.constData() + at + 4, 4);
        // Image data is read piece by piece, never allocated whole.
        if (type != "IDAT" && length + 12 > quint64(bytes.size() - at))
            return true;
        if (type == "IEND")
            return false;
        at += qsizetype(std::min<quint64>(length + 12, quint64(bytes.size() - at)));
    }
    return false;
}

QSize ImageProcessingService::scaledDecodeSize(QSize imageSize, QSize decodeSize)
{
    if (imageSize.isEmpty())
        return imageSize;
    const bool width = decodeSize.width() >= 1;
    const bool height = decodeSize.height() >= 1;
    if (width && height)
        return decodeSize;
    if (width) {
        const double scaled = std::round(double(imageSize.height()) * decodeSize.width() / imageSize.width());
        return QSize(decodeSize.width(), side(scaled));
    }
    if (height) {
        const double scaled = std::round(double(imageSize.width()) * decodeSize.height() / imageSize.height());
        return QSize(side(scaled), decodeSize.height());
    }
    return imageSize;
}

QImage ImageProcessingService::decode(const QByteArray &bytes, QSize decodeSize)
{
    if (bytes.isEmpty() || isCutShortPng(bytes))
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && !size.isEmpty()) {
        const QSize target = scaledDecodeSize(size, decodeSize);
        // Scaling inside the reader lets JPEG decode at a fraction of the size instead of decoding whole.
        if (target != size)
            reader.setScaledSize(target);
        return reader.read();
    }
    QImage image = reader.read();
    if (image.isNull())
        return image;
    const QSize target = scaledDecodeSize(image.size(), decodeSize);
    if (target == image.size())
        return image;
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace Tavrel::Shared::Services
