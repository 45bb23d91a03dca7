#pragma once

#include "Shared/Http/CancellationToken.h"
#include "Shared/Services/IService.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

namespace Tavrel::Shared::Services {

class ImagesService;

// Decoding of the image bytes that the server sends (pages, thumbnails) for the views. The desktop implements the
// decoding with its codecs; identifying a size is the same everywhere and lives here.
class ImageProcessingService : public IService
{
public:
    // The image at the decode size, decoded off the UI thread; a null image for missing, empty or undecodable
    // bytes. A decode width or height below 1 is not applied: with one of them given, the other follows the
    // aspect ratio; with neither, the image keeps its own size.
    virtual QCoro::Task<QImage> byteToBitmap(QByteArray bytes, QSize decodeSize) = 0;

    // An archive's page thumbnail as the images service's getThumbnailCached(id, page) gives it, decoded as
    // byteToBitmap() decodes (a null image for none). Here the two one after the other; an implementation may
    // fetch and decode elsewhere than on the caller's thread. Once `unwanted` is cancelled the bytes need not be
    // decoded (the caller drops the picture); the fetch still runs its course.
    virtual QCoro::Task<QImage> thumbnailToBitmap(std::shared_ptr<ImagesService> images, QString id, int page,
                                                  QSize decodeSize, Http::CancellationToken unwanted = {});

    // Width and height as the image library identifies them from the encoded bytes, without decoding the pixels
    // where the format allows; (0, 0) for no bytes or bytes it cannot identify. Runs on a worker thread.
    QCoro::Task<QSize> getImageSize(QByteArray bytes);

    // The synchronous work of the two operations, for implementations and workers that are already off the UI
    // thread.
    [[nodiscard]] static QSize identifySize(const QByteArray &bytes);
    [[nodiscard]] static QImage decode(const QByteArray &bytes, QSize decodeSize);
    // The size an image of the given size is decoded to under the rule of byteToBitmap.
    [[nodiscard]] static QSize scaledDecodeSize(QSize imageSize, QSize decodeSize);
    // A PNG with a chunk (other than image data) that claims more bytes than the file holds. libpng allocates
    // what such a chunk claims (up to 2 GiB) before it finds the file short, and the read fails in any case:
    // every reader refuses these bytes before the image library sees them.
    [[nodiscard]] static bool isCutShortPng(const QByteArray &bytes);
};

} // namespace Tavrel::Shared::Services
