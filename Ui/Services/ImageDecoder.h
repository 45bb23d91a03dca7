#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QtGlobal>

namespace Tavrel::Ui::Services {

// The one decode routine of the desktop: image bytes to pixels ready for a texture, at a size in device pixels.
// The image control and the image-processing service both decode through it; it is plain and synchronous so
// that workers (and benchmarks) can call it on their own.
//
// Any thread. Never throws: what the image library raises goes to the crash reporter and gives a null image.
class ImageDecoder
{
public:
    ImageDecoder() = delete;

    // No side of a decoded image is longer than this: many GPUs take no larger texture. A larger result is
    // reduced uniformly to fit.
    static constexpr int MaxSide = 16384;
    // No decoded image takes more than this at four bytes per pixel; a larger result is reduced to fit.
    static constexpr qint64 MaxBytes = qint64(256) * 1024 * 1024;
    // The most that an image decoded whole may take at its own size (a 600 dpi scan of a large page is about
    // 280 MiB): a header that claims more is refused before anything is allocated.
    static constexpr qint64 MaxSourceBytes = qint64(512) * 1024 * 1024;
    // Scaled while decoding (JPEG), a source may be larger: only the reduced pixels are allocated. Its sides
    // stay within what the format allows.
    static constexpr int MaxScaledSourceSide = 65535;
    // The image library's own allocation limit (MiB), set once for every reader of the process; it guards the
    // buffers that the readers allocate themselves. The same as MaxSourceBytes.
    static constexpr int AllocationLimitMiB = 512;

    // Layout units to device pixels; a half rounds to the even integer (412.5 to 412, 4.5 to 4, 7.5 to 8). A
    // value below 1 stays 0 ("not set").
    [[nodiscard]] static int devicePixels(int layoutUnits, double scaling);
    [[nodiscard]] static QSize deviceSize(QSize layoutSize, double scaling);

    // The size an image of `imageSize` pixels is decoded to for a target in device pixels: a target side of 0
    // follows the proportions, both 0 is the image's own size; then reduced uniformly to MaxSide and MaxBytes.
    // Empty for an empty image.
    [[nodiscard]] static QSize decodedSize(QSize imageSize, QSize target);
    // Whether an image of that size is decoded at all: decoded whole within MaxSourceBytes, scaled while
    // decoding within MaxScaledSourceSide.
    [[nodiscard]] static bool acceptsSource(QSize imageSize, bool scaledWhileDecoding);

    // Decodes at a target in device pixels. Null for empty, broken or oversize bytes. The result is
    // premultiplied ARGB32 when the image has transparency, RGB32 otherwise: what the scene graph uploads as is.
    [[nodiscard]] static QImage decodePixels(const QByteArray &bytes, QSize target);
    // Decodes at a decode size in layout units times a render scaling.
    [[nodiscard]] static QImage decode(const QByteArray &bytes, QSize layoutSize, double scaling);

    // Sets the image library's allocation limit, once per process. decodePixels() sees to it before every
    // decode; the image service does it when it is made, on the UI thread before any worker reads an image,
    // so that the core's size probes read under the same limit.
    static void configureLimits();
};

} // namespace Tavrel::Ui::Services
