#include "Shared/Services/EncodedImageEnd.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>
#include <gtest/gtest.h>

using Tavrel::Shared::Services::EncodedImageEnd;

namespace {

QByteArray encoded(const char *format, int quality = -1)
{
    // Noise-like content, so that a JPEG's coded data is long and holds stuffed 0xFF bytes.
    QImage image(48, 32, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 97 + y * 31) & 0xff, (x * y * 13) & 0xff, (x ^ y) * 7 & 0xff));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
    return bytes;
}

QByteArray box(const char *type, const QByteArray &content)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(quint32(content.size() + 8), bytes.data());
    return bytes + QByteArray(type, 4) + content;
}

// A one-pixel GIF with a graphic control extension and a global colour table.
const QByteArray gif = QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                                  "\x21\xf9\x04\x01\x00\x00\x00\x00"
                                  "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
                                  43);

struct Case
{
    const char *what;
    QByteArray bytes;
    // Cut points below this are too short to tell their format.
    qsizetype headerLength;
};

} // namespace

// Every cut of a whole file from its header on is found, and the whole file with bytes after its end passes.
TEST(EncodedImageEnd, EveryCutOfAKnownFormatIsFoundAndTheWholeFilePasses)
{
    const QByteArray jpeg = encoded("jpeg", 95);
    QByteArray progressive;
    {
        // A progressive JPEG has several scans with tables between them.
        QBuffer buffer(&progressive);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(true);
        ASSERT_TRUE(writer.write(QImage::fromData(jpeg)));
    }
    const QByteArray avif = box("ftyp", QByteArray("avif\0\0\0\0avifmif1", 16)) +
                            box("meta", QByteArray(40, '\x01')) + box("mdat", QByteArray(300, '\x7f'));
    QByteArray large = box("ftyp", QByteArray("heic\0\0\0\0", 8));
    {
        // A box whose length takes the eight bytes after its type.
        QByteArray header(16, '\0');
        qToBigEndian<quint32>(1, header.data());
        header.replace(4, 4, "mdat");
        qToBigEndian<quint32>(0, header.data() + 8);
        qToBigEndian<quint32>(16 + 100, header.data() + 12);
        large += header + QByteArray(100, '\x55');
    }
    const QByteArray jxlContainer = QByteArray("\x00\x00\x00\x0cJXL \x0d\x0a\x87\x0a", 12) +
                                    box("ftyp", QByteArray("jxl \0\0\0\0jxl ", 12)) +
                                    box("jxlc", QByteArray("\xff\x0a", 2) + QByteArray(200, '\x33'));
    const Case cases[] = {
        {"JPEG", jpeg, 3},
        {"progressive JPEG", progressive, 3},
        {"PNG", encoded("png"), 8},
        {"BMP", encoded("bmp"), 6},
        {"GIF", gif, 6},
        {"AVIF", avif, 8},
        {"a box with an 8-byte length", large, 8},
        {"JPEG XL container", jxlContainer, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.bytes.size(), c.headerLength);
        EXPECT_FALSE(EncodedImageEnd::isCutShort(c.bytes));
        for (qsizetype cut = c.headerLength; cut < c.bytes.size(); ++cut) {
            if (EncodedImageEnd::isCutShort(c.bytes.first(cut)))
                continue;
            ADD_FAILURE() << "not found cut short at " << cut << " of " << c.bytes.size();
            break;
        }
    }
    // What follows the end (padding, a second image after an end-of-image marker) is no damage.
    for (const Case &c : {cases[0], cases[2], cases[4]}) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(EncodedImageEnd::isCutShort(c.bytes + QByteArray(64, '\0')));
    }
    if (QImageWriter::supportedImageFormats().contains("webp")) {
        const QByteArray webp = encoded("webp");
        EXPECT_FALSE(EncodedImageEnd::isCutShort(webp));
        EXPECT_TRUE(EncodedImageEnd::isCutShort(webp.first(webp.size() - 1)));
        EXPECT_TRUE(EncodedImageEnd::isCutShort(webp.first(12)));
    }
}

TEST(EncodedImageEnd, BytesWhoseEndCannotBeToldCountAsWhole)
{
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("not an image at all"),
        // A bare JPEG XL code stream carries no end of its own.
        QByteArray("\xff\x0a\xfa\x7f\x01\x90\x08", 7),
        // A box of media data whose length reaches to the end of the file.
        QByteArray("\x00\x00\x00\x10" "ftypavif\0\0\0\0" "\x00\x00\x00\x00" "mdat\x01\x02", 26),
    };
    for (const QByteArray &bytes : cases)
        EXPECT_FALSE(EncodedImageEnd::isCutShort(bytes)) << bytes.toHex().toStdString();
}
