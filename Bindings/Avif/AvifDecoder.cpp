#include "Bindings/Avif/AvifDecoder.h"

#include "Bindings/Avif/Avif.h"
#include "Bindings/CodecsLogging.h"
#include "Bindings/PixelBudget.h"

#include <QImageIOHandler>

#include <algorithm>
#include <limits>
#include <memory>

namespace Tavrel::Bindings::Avif {

namespace {

struct DecoderDeleter
{
    void operator()(avifDecoder *decoder) const { Avif::functions().avifDecoderDestroy(decoder); }
};
using DecoderPointer = std::unique_ptr<avifDecoder, DecoderDeleter>;

QImage::Format formatOf(uint32_t depth, bool alpha)
{
    if (depth > 8)
        return alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64;
    return alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888;
}

// A decoder that has parsed the container (no pixels yet); null when the data is not AVIF libavif can read.
DecoderPointer parse(const AvifFunctions &avif, QByteArrayView data)
{
    DecoderPointer decoder(avif.avifDecoderCreate());
    if (!decoder)
        return nullptr;
    decoder->ignoreExif = AVIF_TRUE;
    decoder->ignoreXMP = AVIF_TRUE;
    // libavif and its AV1 decoder then refuse larger images themselves, before allocating their planes.
    const quint64 pixels = std::clamp<quint64>(PixelBudget::pixelLimit(4), 1, std::numeric_limits<uint32_t>::max());
    decoder->imageSizeLimit = std::min(decoder->imageSizeLimit, uint32_t(pixels));
    if (avif.avifDecoderSetIOMemory(decoder.get(), reinterpret_cast<const uint8_t *>(data.data()),
                                    size_t(data.size()))
            != AVIF_RESULT_OK
        || avif.avifDecoderParse(decoder.get()) != AVIF_RESULT_OK || !decoder->image) {
        return nullptr;
    }
    return decoder;
}

bool fits(const avifImage &image, QImage::Format format)
{
    return PixelBudget::allows(image.width, image.height, format);
}

QImage fail(const char *step)
{
    qCDebug(lcCodecs) << "AVIF:" << step;
    return QImage();
}

} // namespace

std::optional<ImageInfo> AvifDecoder::identify(QByteArrayView data)
{
    if (data.isEmpty() || !Avif::isLoaded())
        return std::nullopt;
    const DecoderPointer decoder = parse(Avif::functions(), data);
    if (!decoder)
        return std::nullopt;
    const avifImage &image = *decoder->image;
    constexpr uint32_t maxDimension = uint32_t(std::numeric_limits<int>::max());
    if (image.width == 0 || image.height == 0 || image.width > maxDimension || image.height > maxDimension)
        return std::nullopt;
    ImageInfo info;
    info.size = QSize(int(image.width), int(image.height));
    info.format = formatOf(image.depth, decoder->alphaPresent);
    info.bitsPerSample = int(image.depth);
    return info;
}

QImage AvifDecoder::decode(QByteArrayView data)
{
    if (data.isEmpty() || !Avif::isLoaded())
        return QImage();
    const AvifFunctions &avif = Avif::functions();
    const DecoderPointer decoder = parse(avif, data);
    if (!decoder)
        return fail("not parsed");
    // libavif 0.11 aborts the process when an allocation fails, so the size is checked before it decodes.
    if (!fits(*decoder->image, formatOf(decoder->image->depth, decoder->alphaPresent)))
        return fail("over the allocation limit");
    if (avif.avifDecoderNextImage(decoder.get()) != AVIF_RESULT_OK)
        return fail("first image");
    // The coded image may disagree with the container's description: the buffer follows what was decoded.
    const avifImage &decoded = *decoder->image;
    const QImage::Format format = formatOf(decoded.depth, decoder->alphaPresent || decoded.alphaPlane);
    if (!fits(decoded, format))
        return fail("decoded image over the allocation limit");

    QImage image;
    if (!QImageIOHandler::allocateImage(QSize(int(decoded.width), int(decoded.height)), format, &image))
        return fail("no memory for the image");
    avifRGBImage rgb{};
    avif.avifRGBImageSetDefaults(&rgb, &decoded);
    rgb.format = AVIF_RGB_FORMAT_RGBA;
    // Deeper samples go to 16 bits, so that a 10-bit page shows as bright as an 8-bit one.
    rgb.depth = decoded.depth > 8 ? 16 : 8;
    rgb.alphaPremultiplied = AVIF_FALSE;
    rgb.pixels = image.bits();
    rgb.rowBytes = uint32_t(image.bytesPerLine());
    if (avif.avifImageYUVToRGB(&decoded, &rgb) != AVIF_RESULT_OK)
        return fail("colour conversion");
    return image;
}

} // namespace Tavrel::Bindings::Avif
