/*
 * Drives libjxl's event-based decoder over a file held wholly in memory. identify() stops at the
 * first event, the basic information. decode() goes on through the colour encoding, the request
 * for an output buffer and the finished image, each event relying on what the earlier ones stored:
 * the header sizes the QImage, libjxl writes straight into it, and a remaining foreign colour
 * profile is converted to sRGB at the end. The caller's bytes must stay valid for the whole call,
 * since libjxl reads them in place.
 */
#include "Bindings/JpegXL/JpegXLDecoder.h"

#include "Bindings/CodecsLogging.h"
#include "Bindings/JpegXL/Jxl.h"
#include "Bindings/PixelBudget.h"

#include <QColorSpace>
#include <QImageIOHandler>

#include <limits>
#include <memory>

namespace Tavrel::Bindings::JpegXL {

namespace {

// Colour profiles larger than this are not taken from a file.
constexpr size_t MaxIccProfileBytes = 1 << 22;

// Destroys through the loaded function table, so a DecoderPointer may hold a decoder only while
// libjxl is loaded. unique_ptr does not call it for null.
struct DecoderDeleter
{
    void operator()(JxlDecoder *decoder) const { Jxl::functions().JxlDecoderDestroy(decoder); }
};
using DecoderPointer = std::unique_ptr<JxlDecoder, DecoderDeleter>;

// The runner is an opaque void pointer in libjxl's interface, so only this deleter ties it to its
// destroy function.
struct RunnerDeleter
{
    void operator()(void *runner) const { JxlThreads::functions().JxlResizableParallelRunnerDestroy(runner); }
};
using RunnerPointer = std::unique_ptr<void, RunnerDeleter>;

// Orientations 5 to 8 swap the axes; libjxl applies them, so the decoded image is transposed.
QSize shownSize(const JxlBasicInfo &basic)
{
    // JXL_ORIENT_TRANSPOSE is 5, the first of the swapping values. A 400 by 300 image with
    // orientation 6 is thus reported as 300 by 400, while orientation 3 leaves it at 400 by 300.
    const bool transposed = basic.orientation >= JXL_ORIENT_TRANSPOSE;
    return transposed ? QSize(int(basic.ysize), int(basic.xsize)) : QSize(int(basic.xsize), int(basic.ysize));
}

std::optional<ImageInfo> infoOf(const JxlBasicInfo &basic)
{
    const bool grey = basic.num_color_channels == 1;
    // Alpha is not among the colour channels, so grey with alpha counts 1 here and RGBA counts 3.
    if (!grey && basic.num_color_channels != 3)
        return std::nullopt;
    ImageInfo info;
    // Grey with alpha also becomes RGBA, because QImage has no 8-bit format for grey plus alpha.
    if (basic.alpha_bits > 0)
        info.format = QImage::Format_RGBA8888;
    else
        info.format = grey ? QImage::Format_Grayscale8 : QImage::Format_RGBX8888;
    // Must come before shownSize(), which casts both sides to int.
    if (basic.xsize == 0 || basic.ysize == 0 || basic.xsize > uint32_t(std::numeric_limits<int>::max())
        || basic.ysize > uint32_t(std::numeric_limits<int>::max()))
        return std::nullopt;
    info.size = shownSize(basic);
    // This is the depth stored in the file, for example 10, although the pixels are delivered with
    // 8 bits per channel.
    info.bitsPerSample = int(basic.bits_per_sample);
    return info;
}

JxlColorEncoding srgb(bool grey)
{
    JxlColorEncoding encoding{};
    encoding.color_space = grey ? JXL_COLOR_SPACE_GRAY : JXL_COLOR_SPACE_RGB;
    encoding.white_point = JXL_WHITE_POINT_D65;
    encoding.primaries = JXL_PRIMARIES_SRGB;
    encoding.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
    encoding.rendering_intent = JXL_RENDERING_INTENT_RELATIVE;
    return encoding;
}

// Primaries count only for RGB, as they have no meaning for grey. The rendering intent is not
// compared.
bool isSrgb(const JxlColorEncoding &encoding)
{
    if (encoding.white_point != JXL_WHITE_POINT_D65 || encoding.transfer_function != JXL_TRANSFER_FUNCTION_SRGB)
        return false;
    return encoding.color_space == JXL_COLOR_SPACE_GRAY
        || (encoding.color_space == JXL_COLOR_SPACE_RGB && encoding.primaries == JXL_PRIMARIES_SRGB);
}

// The profile of the samples libjxl will deliver, when they are not sRGB already and it can be had. XYB-coded
// images (most lossy ones) are converted by libjxl itself once sRGB is asked for; the others come in their own
// space, which the image library converts afterwards.
QByteArray foreignProfile(const JxlFunctions &jxl, const JxlDecoder *decoder, bool grey)
{
    // A failed query does not end the search: an image described only by an ICC profile has no
    // encoded form and goes on to the ICC query below. An empty result means that the samples are
    // used without conversion.
    JxlColorEncoding encoding{};
    if (jxl.getColorAsEncodedProfile(decoder, JXL_COLOR_PROFILE_TARGET_DATA, &encoding) == JXL_DEC_SUCCESS
        && isSrgb(encoding)) {
        return {};
    }
    // Qt 6.4 converts RGB profiles only.
    if (grey)
        return {};
    size_t size = 0;
    // The size comes from the file, so it is bounded before the allocation: 1 << 22 is 4194304
    // bytes, or 4 MiB.
    if (jxl.getIccProfileSize(decoder, JXL_COLOR_PROFILE_TARGET_DATA, &size) != JXL_DEC_SUCCESS || size == 0
        || size > MaxIccProfileBytes) {
        return {};
    }
    QByteArray profile(qsizetype(size), Qt::Uninitialized);
    if (jxl.getColorAsIccProfile(decoder, JXL_COLOR_PROFILE_TARGET_DATA, reinterpret_cast<uint8_t *>(profile.data()),
                                 size)
        != JXL_DEC_SUCCESS) {
        return {};
    }
    return profile;
}

// Takes the wanted events as a bit mask, which libjxl accepts only before processing starts. The
// input is not copied, so the data must outlive the returned decoder. Null stands for any failure.
DecoderPointer createDecoder(const JxlFunctions &jxl, QByteArrayView data, int events)
{
    DecoderPointer decoder(jxl.JxlDecoderCreate(nullptr));
    if (!decoder)
        return decoder;
    if (jxl.JxlDecoderSubscribeEvents(decoder.get(), events) != JXL_DEC_SUCCESS
        || jxl.JxlDecoderSetInput(decoder.get(), reinterpret_cast<const uint8_t *>(data.data()), size_t(data.size()))
            != JXL_DEC_SUCCESS) {
        return nullptr;
    }
    // The whole file is there: a stream that ends early fails instead of asking for more.
    jxl.JxlDecoderCloseInput(decoder.get());
    return decoder;
}

QImage fail(const char *step)
{
    qCDebug(lcCodecs) << "JPEG XL:" << step;
    return QImage();
}

} // namespace

std::optional<ImageInfo> JpegXLDecoder::identify(QByteArrayView data)
{
    if (data.isEmpty() || !Jxl::isLoaded())
        return std::nullopt;
    const JxlFunctions &jxl = Jxl::functions();
    const DecoderPointer decoder = createDecoder(jxl, data, JXL_DEC_BASIC_INFO);
    // Only one event is subscribed, so a good header gives exactly this status on the first call;
    // a damaged or shortened one gives another.
    if (!decoder || jxl.JxlDecoderProcessInput(decoder.get()) != JXL_DEC_BASIC_INFO)
        return std::nullopt;
    JxlBasicInfo basic{};
    if (jxl.JxlDecoderGetBasicInfo(decoder.get(), &basic) != JXL_DEC_SUCCESS)
        return std::nullopt;
    return infoOf(basic);
}

QImage JpegXLDecoder::decode(QByteArrayView data)
{
    if (data.isEmpty() || !Jxl::isLoaded())
        return QImage();
    const JxlFunctions &jxl = Jxl::functions();
    const JxlThreadsFunctions &threads = JxlThreads::functions();

    // Declared before the decoder and so destroyed after it, since the decoder holds a pointer to
    // the runner.
    const RunnerPointer runner(threads.JxlResizableParallelRunnerCreate(nullptr));
    if (!runner)
        return fail("no thread pool");
    const DecoderPointer decoder = createDecoder(jxl, data, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING
                                                     | JXL_DEC_FULL_IMAGE);
    if (!decoder)
        return fail("no decoder");
    // Both settings have to be made before the first JxlDecoderProcessInput. Unpremultiplied alpha
    // is what Format_RGBA8888 means; premultiplied samples would show dark edges.
    if (jxl.JxlDecoderSetParallelRunner(decoder.get(), threads.JxlResizableParallelRunner, runner.get())
            != JXL_DEC_SUCCESS
        || jxl.JxlDecoderSetUnpremultiplyAlpha(decoder.get(), JXL_TRUE) != JXL_DEC_SUCCESS) {
        return fail("decoder set-up");
    }

    JxlBasicInfo basic{};
    std::optional<ImageInfo> info;
    JxlPixelFormat pixels{};
    QImage image;
    QByteArray profile;
    // Each turn runs libjxl up to its next event. A break leaves only the switch and continues the
    // decoding; the loop itself ends by returning.
    for (;;) {
        switch (jxl.JxlDecoderProcessInput(decoder.get())) {
        case JXL_DEC_BASIC_INFO: {
            if (jxl.JxlDecoderGetBasicInfo(decoder.get(), &basic) != JXL_DEC_SUCCESS)
                return fail("basic information");
            info = infoOf(basic);
            if (!info)
                return fail("unsupported channels or size");
            // Checked before any pixel is decoded: a header that claims a huge image costs nothing.
            if (!PixelBudget::allows(quint64(info->size.width()), quint64(info->size.height()), info->format))
                return fail("over the allocation limit");
            // The runner can be sized only now that the dimensions are known. The suggestion
            // depends on the pixel count, so the unswapped sides serve as well as the shown ones.
            threads.JxlResizableParallelRunnerSetThreads(
                runner.get(), threads.JxlResizableParallelRunnerSuggestThreads(basic.xsize, basic.ysize));
            if (!QImageIOHandler::allocateImage(info->size, info->format, &image))
                return fail("no memory for the image");
            // RGBX also takes four channels: libjxl fills the fourth with opaque alpha when the
            // image has none, and repeats grey into the three colour channels.
            pixels.num_channels = info->format == QImage::Format_Grayscale8 ? 1 : 4;
            pixels.data_type = JXL_TYPE_UINT8;
            pixels.endianness = JXL_NATIVE_ENDIAN;
            // QImage pads each row to 32 bits.
            pixels.align = 4;
            break;
        }
        case JXL_DEC_COLOR_ENCODING: {
            // The basic information event comes before this one, so basic is already filled.
            const bool grey = basic.num_color_channels == 1;
            if (!basic.uses_original_profile) {
                // Left alone, libjxl gives linear sRGB for an XYB image that carries an ICC profile: far too dark.
                const JxlColorEncoding wanted = srgb(grey);
                if (jxl.JxlDecoderSetPreferredColorProfile(decoder.get(), &wanted) != JXL_DEC_SUCCESS)
                    return fail("sRGB output");
            }
            // Asked after the preferred profile is set, because the target profile describes the
            // output that results from that choice.
            profile = foreignProfile(jxl, decoder.get(), grey);
            break;
        }
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            if (image.isNull())
                return fail("pixels before the basic information");
            size_t needed = 0;
            if (jxl.JxlDecoderImageOutBufferSize(decoder.get(), &pixels, &needed) != JXL_DEC_SUCCESS)
                return fail("output size");
            // libjxl's rows must be QImage's rows: the same stride, the last row possibly without its padding.
            const std::optional<quint64> lastRow = PixelBudget::multiply(quint64(image.width()), pixels.num_channels);
            const std::optional<quint64> rows
                = PixelBudget::multiply(quint64(image.bytesPerLine()), quint64(image.height() - 1));
            const std::optional<quint64> least = lastRow && rows ? PixelBudget::add(*rows, *lastRow) : std::nullopt;
            // For a grey image of 5 by 3 pixels, QImage's rows take 8 bytes: two full rows make
            // 16, the last needs 5, so any size from 21 to 24 is accepted. A smaller or larger one
            // means a different stride, which would shear the picture or overrun the buffer. A
            // missing product or sum is refused as well.
            if (!least || needed < *least || needed > quint64(image.sizeInBytes()))
                return fail("output size differs from the image");
            // libjxl keeps this pointer and writes through it during later turns, so the image
            // must not be reallocated or replaced before the full-image event.
            if (jxl.JxlDecoderSetImageOutBuffer(decoder.get(), &pixels, image.bits(), size_t(image.sizeInBytes()))
                != JXL_DEC_SUCCESS) {
                return fail("output buffer");
            }
            break;
        }
        case JXL_DEC_FULL_IMAGE: {
            // The first frame is the page; an animation's further frames are not decoded.
            if (!profile.isEmpty()) {
                const QColorSpace space = QColorSpace::fromIccProfile(profile);
                // A profile that Qt cannot interpret gives an invalid space, and the samples are
                // then returned unconverted. One equal to sRGB needs no pass over the pixels.
                if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
                    image.setColorSpace(space);
                    image.convertToColorSpace(QColorSpace::SRgb);
                }
            }
            return image;
        }
        // The input was closed when the decoder was created, so no further bytes can follow.
        case JXL_DEC_NEED_MORE_INPUT:
            return fail("cut short");
        // Takes in libjxl's error status and any status that was not subscribed to, so an
        // unexpected one cannot keep the loop running.
        default:
            return fail("damaged");
        }
    }
}

} // namespace Tavrel::Bindings::JpegXL
