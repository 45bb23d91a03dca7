/*
 * Draws images with known pixels, turns them into PNG bytes, and either hands those to an external
 * encoder in a temporary folder or assembles PNG and JPEG XL bytes by hand. The hand-built PNGs
 * share one path: rows with filter bytes are compressed, wrapped into chunks with length and
 * checksum, and joined after the signature. Tests then decode the result and compare it with the
 * drawn source through maxDifference. Nothing is kept between calls but the checksum table, and a
 * failed encoder run comes back as an empty optional.
 */
#include "tests/Bindings/CodecFixtures.h"

#include <QBuffer>
#include <QColor>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace Tavrel::Testing {

namespace {

// The checksum that ends a PNG chunk, taken a byte at a time through a table of the 256 possible
// remainders, which is built on the first call and reused.
quint32 crc32(const QByteArray &bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : bytes)
        c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The length counts the data alone, while the checksum covers type and data. An empty IEND is thus
// 12 bytes: a zero length, four letters, four bytes of checksum. The type must have four
// characters, since exactly four are read.
QByteArray chunk(const char *type, const QByteArray &data)
{
    const QByteArray body = QByteArray(type, 4) + data;
    return bigEndian(quint32(data.size())) + body + bigEndian(crc32(body));
}

// Colour type 2 is RGB and 4 is grey with alpha; the rows compressed afterwards must have that
// many samples per pixel, here 3 or 2.
QByteArray header(QSize size, quint8 colourType)
{
    QByteArray ihdr = bigEndian(quint32(size.width())) + bigEndian(quint32(size.height()));
    ihdr += char(8);          // bits per sample
    ihdr += char(colourType);
    ihdr += QByteArray(3, '\0'); // deflate, adaptive filtering, no interlace
    return chunk("IHDR", ihdr);
}

// qCompress puts the length in front of the zlib stream that PNG wants.
QByteArray zlib(const QByteArray &raw)
{
    return qCompress(raw).mid(4);
}

// Rows of RGB samples, each after a "no filter" byte.
QByteArray rgbRows(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QByteArray raw;
    for (int y = 0; y < rgb.height(); ++y) {
        raw += '\0';
        // Only width * 3 bytes are taken because QImage pads its scan lines to four bytes: a row 3
        // pixels wide has 9 bytes of samples in 12 of storage, and the padding would shift every
        // later row.
        raw.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), rgb.width() * 3);
    }
    return raw;
}

QByteArray frameControl(quint32 sequence, QSize size)
{
    QByteArray data = bigEndian(sequence) + bigEndian(quint32(size.width())) + bigEndian(quint32(size.height()));
    data += bigEndian(0) + bigEndian(0);        // offsets
    // One operand is a QByteArray so that + joins two bytes into a big-endian 16-bit number; two
    // chars would be added as integers.
    data += char(0) + QByteArray(1, char(1));   // delay 1/10 s
    data += char(0) + QByteArray(1, char(10));
    data += char(0) + QByteArray(1, char(0));   // no disposal, no blending
    return chunk("fcTL", data);
}

const QByteArray Signature("\x89PNG\r\n\x1a\n", 8);

// Packs fields lowest bit first, filling each byte from its lowest bit, as a JPEG XL header is
// read. Writing 0 in one bit and then 3 in two gives the byte 0b00000110. Unused bits of the last
// byte stay zero.
class BitWriter
{
public:
    void write(quint64 value, int bits)
    {
        for (int i = 0; i < bits; ++i) {
            if (m_bit == 0)
                m_bytes.append('\0');
            if ((value >> i) & 1)
                m_bytes[m_bytes.size() - 1] = char(quint8(m_bytes.back()) | (1u << m_bit));
            m_bit = (m_bit + 1) % 8;
        }
    }
    [[nodiscard]] QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    int m_bit = 0;
};

// A missing tool gives nothing silently, whereas a run that fails or takes over two minutes also
// logs the command and its output. The folder goes away on return, so the result is read into
// memory first.
std::optional<QByteArray> runTool(const QString &program, const QList<QByteArray> &inputs, const QString &suffix,
                                  const QStringList &arguments, const QString &outputName)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return std::nullopt;
    QTemporaryDir dir;
    if (!dir.isValid())
        return std::nullopt;
    QStringList files;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const QString file = dir.filePath(QStringLiteral("in%1.%2").arg(i).arg(suffix));
        QFile out(file);
        // The file closes at the end of each pass, which flushes it to disk before the tool
        // starts.
        if (!out.open(QIODevice::WriteOnly) || out.write(inputs.at(i)) != inputs.at(i).size())
            return std::nullopt;
        files << file;
    }
    const QString output = dir.filePath(outputName);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QStringList all;
    // cjxl is given its files before the options, the other tool its options first.
    if (program == QLatin1String("cjxl"))
        all << files << output << arguments;
    else
        all << arguments << files << output;
    process.start(path, all);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << program << all.join(QLatin1Char(' ')) << "failed:" << process.readAll();
        return std::nullopt;
    }
    QFile result(output);
    if (!result.open(QIODevice::ReadOnly))
        return std::nullopt;
    return result.readAll();
}

} // namespace

bool CodecFixtures::hasTool(const QString &program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

std::optional<QByteArray> CodecFixtures::cjxl(const QByteArray &input, const QStringList &arguments)
{
    return runTool(QStringLiteral("cjxl"), {input}, QStringLiteral("png"), arguments, QStringLiteral("out.jxl"));
}

std::optional<QByteArray> CodecFixtures::avifenc(const QList<QByteArray> &inputs, const QStringList &arguments)
{
    return runTool(QStringLiteral("avifenc"), inputs, QStringLiteral("png"), arguments, QStringLiteral("out.avif"));
}

// Each channel steps by its own amounts along x and y, modulo 256: pixel (0, 0) has red 0 and
// green 0, (1, 0) has 37 and 5, (0, 1) has 3 and 29.
QImage CodecFixtures::pattern(QSize size, QImage::Format format)
{
    QImage image(size, QImage::Format_RGBA64);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int r = (x * 37 + y * 3) % 256;
            const int g = (y * 29 + x * 5) % 256;
            const int b = (x * 11 + y * 17 + 64) % 256;
            // Times 257 repeats a byte in both halves of a 16-bit sample, and the XOR below then
            // alters the low half only: red 37 becomes 0x2525, then 0x2510. Alpha keeps the
            // repeated byte.
            const int a = (x * 13 + y * 23 + 16) % 256;
            // Sixteen-bit samples that are not a byte repeated, so a deeper decode can be told from an 8-bit one.
            image.setPixelColor(x, y, QColor::fromRgba64(quint16(r * 257 ^ 0x35), quint16(g * 257 ^ 0x5a),
                                                         quint16(b * 257 ^ 0x0f), quint16(a * 257)));
        }
    }
    return image.convertToFormat(format);
}

QImage CodecFixtures::flat(QSize size, QColor colour, QImage::Format format)
{
    QImage image(size, format);
    image.fill(colour);
    return image;
}

QByteArray CodecFixtures::png(const QImage &image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.write(image);
    return out;
}

// Each row is a zero filter byte followed by grey and alpha pairs, 1 + 2 * width bytes; results of
// the callbacks are cut to their low eight bits.
QByteArray CodecFixtures::greyAlphaPng(QSize size, int (*grey)(int x, int y), int (*alpha)(int x, int y))
{
    QByteArray raw;
    for (int y = 0; y < size.height(); ++y) {
        raw += '\0';
        for (int x = 0; x < size.width(); ++x) {
            raw += char(quint8(grey(x, y)));
            raw += char(quint8(alpha(x, y)));
        }
    }
    return Signature + header(size, 4) + chunk("IDAT", zlib(raw)) + chunk("IEND", {});
}

QByteArray CodecFixtures::animatedPng(const QList<QImage> &frames)
{
    // The list must not be empty, and the first frame's size is declared for all of them.
    const QSize size = frames.first().size();
    QByteArray out = Signature + header(size, 2);
    // The zero is the play count, meaning an endless loop.
    out += chunk("acTL", bigEndian(quint32(frames.size())) + bigEndian(0));
    // Frame controls and fdAT chunks draw on one running number, while IDAT carries none. Two
    // frames give fcTL 0, IDAT, fcTL 1, fdAT 2; a gap or repeat would make the file invalid.
    quint32 sequence = 0;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        out += frameControl(sequence++, size);
        const QByteArray data = zlib(rgbRows(frames.at(i)));
        if (i == 0)
            out += chunk("IDAT", data);
        else
            out += chunk("fdAT", bigEndian(sequence++) + data);
    }
    return out + chunk("IEND", {});
}

// Field order and widths are the format's own, so one bit more or less shifts all that follows.
// Both sizes must be at least 1, as they are stored minus one.
QByteArray CodecFixtures::jxlHeaderOnly(quint32 width, quint32 height, int orientation)
{
    BitWriter bits;
    bits.write(0, 1);          // not a small size
    bits.write(3, 2);          // height - 1 in 30 bits
    bits.write(height - 1, 30);
    bits.write(0, 3);          // no fixed ratio: the width follows
    bits.write(3, 2);          // width - 1 in 30 bits
    bits.write(width - 1, 30);
    if (orientation == 1) {
        bits.write(1, 1);      // default metadata: 8-bit sRGB, no alpha
    } else {
        bits.write(0, 1);      // metadata given field by field
        bits.write(1, 1);      // with the extra fields
        // Orientations 1 to 8 are stored as 0 to 7 to fit three bits; 6 is written as 5.
        bits.write(quint64(orientation - 1), 3);
        bits.write(0, 3);      // no intrinsic size, preview or animation
        bits.write(0, 1);      // integer samples,
        bits.write(0, 2);      // eight bits of them
        bits.write(1, 1);      // a 16-bit buffer suffices
        bits.write(0, 2);      // no extra channels
        bits.write(1, 1);      // XYB
        bits.write(1, 1);      // default colour encoding
        bits.write(1, 1);      // default tone mapping
        bits.write(0, 2);      // no extensions
    }
    return QByteArray("\xff\x0a", 2) + bits.bytes() + QByteArray(64, '\0');
}

QByteArray CodecFixtures::withSpatialExtents(QByteArray avif, quint32 width, quint32 height)
{
    qsizetype at = 0;
    // From the box's type, four bytes of name and four of version and flags come before width at 8
    // and height at 12. Every such box is overwritten in place, so the file's length and the
    // offsets in it stay valid.
    while ((at = avif.indexOf("ispe", at)) >= 0 && at + 16 <= avif.size()) {
        qToBigEndian(width, avif.data() + at + 8);
        qToBigEndian(height, avif.data() + at + 12);
        at += 16;
    }
    return avif;
}

quint64 CodecFixtures::addressSpaceInUse()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The kernel gives the figure in kB: "VmSize: 12345 kB" yields 12345 * 1024 = 12641280
        // bytes.
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toULongLong() * 1024;
    }
    return 0;
}

int CodecFixtures::maxDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    // A common format puts the channels in the same byte order and makes opaque images carry alpha
    // 255, so a lost alpha counts as a difference. Two null images have equal sizes and no rows,
    // and give 0.
    const QImage left = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage right = b.convertToFormat(QImage::Format_RGBA8888);
    int most = 0;
    for (int y = 0; y < left.height(); ++y) {
        const uchar *l = left.constScanLine(y);
        const uchar *r = right.constScanLine(y);
        for (int i = 0; i < left.width() * 4; ++i)
            most = std::max(most, std::abs(int(l[i]) - int(r[i])));
    }
    return most;
}

} // namespace Tavrel::Testing
