/*
 * Checks the arithmetic that decides whether an image may be allocated. The first test covers the
 * plain sums, which give no value once a result leaves 64 bits, and compares some of them with the
 * size a real QImage reports. The second covers the decision built on such sizes, which also
 * depends on the allocation limit of QImageReader. That limit is shared by the whole process, so
 * the test changes it and puts it back.
 */
#include "Bindings/PixelBudget.h"

#include <QImageReader>
#include <gtest/gtest.h>

#include <limits>

using Tavrel::Bindings::PixelBudget;

namespace {

constexpr quint64 Max64 = std::numeric_limits<quint64>::max();

TEST(PixelBudgetTest, ImageBytesPadRowsLikeQImageAndRefuseWhatOverflows)
{
    const struct
    {
        quint64 width;
        quint64 height;
        quint64 bits;
        // No value means that some step left 64 bits; a huge size that still fits, such as 2^62,
        // is returned, since no budget is applied here.
        std::optional<quint64> bytes;
    } cases[] = {
        {37, 23, 8, 40 * 23},                 // a grey row of 37 bytes is padded to 40
        {37, 23, 32, 37 * 4 * 23},
        {1, 1, 64, 8},
        {2000, 3000, 32, 24000000},
        {1u << 30, 1u << 30, 32, quint64(1) << 62},
        {quint64(1) << 32, quint64(1) << 32, 64, std::nullopt}, // 2^67
        {quint64(1) << 62, 1, 8, std::nullopt},                 // the row alone
        {Max64, 1, 1, std::nullopt},                             // the padding of the row
        {Max64 / 32 + 1, 1, 32, std::nullopt},                   // the row in bits
    };
    for (const auto &c : cases) {
        const std::optional<quint64> bytes = PixelBudget::imageBytes(c.width, c.height, c.bits);
        EXPECT_EQ(bytes, c.bytes) << c.width << " x " << c.height << " x " << c.bits;
        // What Qt itself computes, where it can.
        if (bytes && *bytes < quint64(PixelBudget::MaxBytes) && c.bits == 32) {
            // The size bound also keeps both dimensions within int, so the casts lose nothing; 32
            // bits is the depth of RGBA8888.
            EXPECT_EQ(*bytes, quint64(QImage(int(c.width), int(c.height), QImage::Format_RGBA8888).sizeInBytes()));
        }
    }
    EXPECT_EQ(PixelBudget::multiply(quint64(1) << 32, quint64(1) << 31), quint64(1) << 63);
    EXPECT_FALSE(PixelBudget::multiply(quint64(1) << 32, quint64(1) << 32).has_value());
    EXPECT_FALSE(PixelBudget::add(Max64, 1).has_value());
}

TEST(PixelBudgetTest, AnImageMustFitTheAllocationLimitAndStayBelowTwoGigabytes)
{
    // The checks below are EXPECTs, which carry on after a failure, so the restoring call at the
    // end is still reached.
    const int saved = QImageReader::allocationLimit();
    const struct
    {
        // In MiB, as QImageReader takes it; 0 switches its check off.
        int limit;
        quint64 width;
        quint64 height;
        QImage::Format format;
        bool allowed;
    } cases[] = {
        {128, 2000, 3000, QImage::Format_RGBA8888, true},
        {128, 4096, 8192, QImage::Format_RGBA8888, true},    // exactly 128 MiB
        {128, 4096, 8193, QImage::Format_RGBA8888, false},
        {128, 4096, 8192, QImage::Format_RGBA64, false},
        {128, 11584, 11584, QImage::Format_Grayscale8, true},
        {128, 11585, 11585, QImage::Format_Grayscale8, false}, // its padded rows pass the limit
        {1, 512, 512, QImage::Format_RGBA8888, true},
        {1, 512, 513, QImage::Format_RGBA8888, false},
        // Without the library's limit, 2^31 bytes is still too much (16384 × 16384 at eight bytes).
        {0, 16384, 16384, QImage::Format_RGBA64, false},
        {0, 16384, 16383, QImage::Format_RGBA64, true},
        {0, 23171, 23170, QImage::Format_RGBA8888, false},
        // Dimensions QImage cannot take, and empty ones.
        {0, quint64(1) << 31, 1, QImage::Format_Grayscale8, false},
        {0, 1, quint64(1) << 31, QImage::Format_Grayscale8, false},
        {128, 0, 100, QImage::Format_RGBA8888, false},
        {128, 100, 0, QImage::Format_RGBA8888, false},
        {128, 10, 10, QImage::Format_Invalid, false},
    };
    for (const auto &c : cases) {
        QImageReader::setAllocationLimit(c.limit);
        // At 11585 square the padding decides: 11585 * 11585 = 134212225 is under 128 MiB
        // (134217728), but rows padded to 11588 make 134246980.
        EXPECT_EQ(PixelBudget::allows(c.width, c.height, c.format), c.allowed)
            << c.width << " x " << c.height << " format " << c.format << " limit " << c.limit;
    }
    QImageReader::setAllocationLimit(128);
    EXPECT_EQ(PixelBudget::pixelLimit(4), quint64(32) << 20);
    // Zero bytes per pixel must not divide by zero; the result equals that for one byte.
    EXPECT_EQ(PixelBudget::pixelLimit(0), quint64(128) << 20);
    QImageReader::setAllocationLimit(0);
    EXPECT_EQ(PixelBudget::byteLimit(), quint64(PixelBudget::MaxBytes));
    QImageReader::setAllocationLimit(saved);
}

} // namespace
