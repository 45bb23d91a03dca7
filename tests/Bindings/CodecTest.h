#pragma once

#include "Bindings/Avif/Avif.h"
#include "Bindings/CodecModules.h"
#include "Bindings/JpegXL/Jxl.h"
#include "Shared/Services/ImageCodecs.h"
#include "tests/Bindings/CodecFixtures.h"

#include <QBuffer>
#include <QImageReader>
#include <gtest/gtest.h>

namespace Tavrel::Testing {

// What one read through the image library gave.
struct ReadResult
{
    QSize size;                 // as identified before decoding
    QImage::Format format = QImage::Format_Invalid;
    QImage image;
};

// A lossless file and the picture it was made from.
struct LosslessCase
{
    const char *name;
    QImage source;
    QImage::Format expected; // the format the file reads as
};

// The codecs registered the way the program registers them (the images service's hook), and reads through
// QImageReader. A test of a format whose library or encoder is not on this system is skipped.
class CodecTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Bindings::CodecModules::registerDefault();
        Shared::Services::ImageCodecs::configureDefault();
        m_allocationLimit = QImageReader::allocationLimit();
    }

    void TearDown() override { QImageReader::setAllocationLimit(m_allocationLimit); }

    // Skips unless libjxl, and cjxl where the test encodes, are here.
    void requireJpegXL(bool encoder = true)
    {
        if (!Bindings::JpegXL::Jxl::isLoaded())
            GTEST_SKIP() << "libjxl is not installed";
        if (encoder && !CodecFixtures::hasTool(QStringLiteral("cjxl")))
            GTEST_SKIP() << "cjxl (libjxl-tools) is not installed";
    }
    void requireAvif()
    {
        if (!Bindings::Avif::Avif::isLoaded())
            GTEST_SKIP() << "libavif is not installed";
        if (!CodecFixtures::hasTool(QStringLiteral("avifenc")))
            GTEST_SKIP() << "avifenc (libavif-bin) is not installed";
    }

    static QByteArray jxl(const QByteArray &png, const QStringList &arguments)
    {
        const std::optional<QByteArray> bytes = CodecFixtures::cjxl(png, arguments);
        EXPECT_TRUE(bytes.has_value()) << "cjxl failed";
        return bytes.value_or(QByteArray());
    }
    static QByteArray avif(const QList<QByteArray> &pngs, const QStringList &arguments)
    {
        const std::optional<QByteArray> bytes = CodecFixtures::avifenc(pngs, arguments);
        EXPECT_TRUE(bytes.has_value()) << "avifenc failed";
        return bytes.value_or(QByteArray());
    }

    // Identifies, then decodes with the same reader, as the core's image processing does.
    static ReadResult read(const QByteArray &bytes, QSize scaledSize = QSize(), const QByteArray &format = {},
                           const QString &fileName = {})
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader;
        if (!fileName.isEmpty())
            reader.setFileName(fileName);
        else
            reader.setDevice(&buffer);
        if (!format.isEmpty())
            reader.setFormat(format);
        ReadResult result;
        result.size = reader.size();
        result.format = reader.imageFormat();
        if (scaledSize.isValid())
            reader.setScaledSize(scaledSize);
        result.image = reader.read();
        return result;
    }

    // A lossless file reads back as its source, identified beforehand with the size and format it decodes to.
    static void expectReadsBackExactly(const QByteArray &file, const LosslessCase &c)
    {
        SCOPED_TRACE(c.name);
        const ReadResult result = read(file);
        EXPECT_EQ(result.size, c.source.size());
        EXPECT_EQ(result.format, c.expected);
        ASSERT_FALSE(result.image.isNull());
        EXPECT_EQ(result.image.format(), c.expected);
        EXPECT_EQ(CodecFixtures::maxDifference(result.image, c.source), 0);
    }

private:
    int m_allocationLimit = 0;
};

} // namespace Tavrel::Testing
