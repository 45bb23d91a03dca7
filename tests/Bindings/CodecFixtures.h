#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QStringList>

#include <optional>

namespace Tavrel::Testing {

// Test images made at test time: known pixels drawn here, written as PNG and encoded by Debian's own cjxl and
// avifenc (nothing when the tool is not installed, so the test skips), and a few files built by hand where no
// tool makes them (animated PNG input, a grey-with-alpha PNG, headers that claim huge images).
class CodecFixtures
{
public:
    CodecFixtures() = delete;

    [[nodiscard]] static bool hasTool(const QString &program);

    // Runs the tool on the input file(s) and gives what it wrote; nothing when it is missing or fails.
    [[nodiscard]] static std::optional<QByteArray> cjxl(const QByteArray &input, const QStringList &arguments);
    [[nodiscard]] static std::optional<QByteArray> avifenc(const QList<QByteArray> &inputs,
                                                           const QStringList &arguments);

    // A deterministic picture in which neighbouring pixels differ in every channel (and in alpha, for formats
    // with alpha), so that swapped channels, shifted rows or a lost alpha show.
    [[nodiscard]] static QImage pattern(QSize size, QImage::Format format);
    // One flat colour.
    [[nodiscard]] static QImage flat(QSize size, QColor colour, QImage::Format format = QImage::Format_RGB32);

    // PNG as Qt writes it (with an ICC profile when the image has a colour space).
    [[nodiscard]] static QByteArray png(const QImage &image);
    // An 8-bit grey-with-alpha PNG, which Qt cannot write: `grey` and `alpha` give each pixel.
    [[nodiscard]] static QByteArray greyAlphaPng(QSize size, int (*grey)(int x, int y), int (*alpha)(int x, int y));
    // An animated PNG whose frames are the given RGB images (all of one size), each shown for a tenth of a second.
    [[nodiscard]] static QByteArray animatedPng(const QList<QImage> &frames);

    // A bare JPEG XL codestream whose size header claims width × height (each at most 2^30), 8-bit sRGB with
    // the given orientation (1 to 8), followed by padding but no image data.
    [[nodiscard]] static QByteArray jxlHeaderOnly(quint32 width, quint32 height, int orientation = 1);
    // The AVIF with the sizes in its image spatial extents box replaced; the input when it has none.
    [[nodiscard]] static QByteArray withSpatialExtents(QByteArray avif, quint32 width, quint32 height);

    // The process's virtual memory size in bytes, from /proc.
    [[nodiscard]] static quint64 addressSpaceInUse();

    // The largest difference between two images in any channel, both taken as 8-bit RGBA; -1 when their sizes
    // differ.
    [[nodiscard]] static int maxDifference(const QImage &a, const QImage &b);
};

} // namespace Tavrel::Testing
