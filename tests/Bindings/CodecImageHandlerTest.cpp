#include "Bindings/CodecImageHandler.h"
#include "Shared/Extensions/PoolTask.h"
#include "tests/Bindings/CodecTest.h"

#include <QTemporaryDir>

using namespace Tavrel::Testing;
using Tavrel::Bindings::CodecImageHandler;
using Tavrel::Shared::Extensions::PoolTask;

namespace {

// One encoded picture of each format, the same pixels in both.
struct Sample
{
    const char *format;
    QByteArray bytes;
};

class CodecImageHandlerTest : public CodecTest
{
protected:
    static QImage source() { return CodecFixtures::pattern(QSize(60, 40), QImage::Format_RGB32); }

    // The formats whose library and encoder this system has.
    QList<Sample> samples()
    {
        QList<Sample> all;
        const QByteArray png = CodecFixtures::png(source());
        if (Tavrel::Bindings::JpegXL::Jxl::isLoaded() && CodecFixtures::hasTool(QStringLiteral("cjxl")))
            all.append({"jxl", jxl(png, {QStringLiteral("-d"), QStringLiteral("0")})});
        if (Tavrel::Bindings::Avif::Avif::isLoaded() && CodecFixtures::hasTool(QStringLiteral("avifenc")))
            all.append({"avif", avif({png}, {QStringLiteral("-l")})});
        return all;
    }
};

// A device whose announced size is more than it holds, as a file that is cut while it is read.
class ShortDevice : public QIODevice
{
public:
    ShortDevice(QByteArray data, qint64 announced)
        : m_data(std::move(data))
        , m_announced(announced)
    {
        open(QIODevice::ReadOnly);
    }
    qint64 size() const override { return m_announced; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = std::min<qint64>(maxSize, m_data.size() - m_at);
        std::copy_n(m_data.constData() + m_at, n, data);
        m_at += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_announced;
    qint64 m_at = 0;
};

TEST(CodecImageHandlerInput, TheWholeInputIsReadOrNothing)
{
    const QByteArray data(5000, 'x');
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(1000);
    EXPECT_EQ(CodecImageHandler::readWhole(&buffer), data.mid(1000));
    buffer.seek(0);
    EXPECT_EQ(CodecImageHandler::readWhole(&buffer), data);
    EXPECT_TRUE(buffer.atEnd());

    ShortDevice cut(data, 6000);
    EXPECT_FALSE(CodecImageHandler::readWhole(&cut).has_value());
    ShortDevice huge(data, qint64(1) << 31);
    EXPECT_FALSE(CodecImageHandler::readWhole(&huge).has_value());

    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    EXPECT_FALSE(CodecImageHandler::readWhole(&empty).has_value());
    QBuffer closed;
    EXPECT_FALSE(CodecImageHandler::readWhole(&closed).has_value());
    EXPECT_FALSE(CodecImageHandler::readWhole(nullptr).has_value());
}

TEST_F(CodecImageHandlerTest, ScaledReadsGiveExactlyTheTargetSize)
{
    const QList<Sample> all = samples();
    if (all.isEmpty())
        GTEST_SKIP() << "no codec library or encoder on this system";
    // The samples are 60 × 40.
    const struct
    {
        QSize requested;
        QSize expected;
    } cases[] = {
        {{30, 20}, {30, 20}},
        {{90, 10}, {90, 10}}, // exactly what is asked, whatever the shape
        {{30, 0}, {30, 20}},  // one side: the other follows the proportions
        {{0, 10}, {15, 10}},
        {{7, 0}, {7, 5}},     // 4.67 rounds up
        {{0, 1}, {2, 1}},     // 1.5 rounds away from zero
        {{1, 0}, {1, 1}},     // never below one pixel
        {{0, 0}, {60, 40}},   // neither side: not scaled
        {{120, 0}, {120, 80}},
    };
    for (const Sample &sample : all) {
        for (const auto &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 to %2x%3").arg(QLatin1String(sample.format)).arg(c.requested.width()).arg(c.requested.height()).toStdString());
            const ReadResult result = read(sample.bytes, c.requested);
            EXPECT_EQ(result.size, QSize(60, 40)); // identification is of the file, not of the scaled read
            ASSERT_FALSE(result.image.isNull());
            EXPECT_EQ(result.image.size(), c.expected);
        }
        // Scaled the way the image library scales everything else.
        const QImage half = read(sample.bytes, QSize(30, 20)).image;
        EXPECT_LE(CodecFixtures::maxDifference(half, source().scaled(30, 20, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)), 2);
    }
}

// The bytes decide what a file is: a name or a format that says otherwise does not keep it from being read as
// what it is, and bytes that begin like one of these formats but are not fail cleanly.
TEST_F(CodecImageHandlerTest, AFileThatIsNotWhatItsNameOrHeaderSaysIsReadAsWhatItIs)
{
    const QList<Sample> all = samples();
    if (all.isEmpty())
        GTEST_SKIP() << "no codec library or encoder on this system";
    const QByteArray png = CodecFixtures::png(source());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Sample &sample : all) {
        SCOPED_TRACE(sample.format);
        const QString named = dir.filePath(QStringLiteral("page.") + QLatin1String(sample.format));
        QFile file(named);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png);
        file.close();
        EXPECT_EQ(CodecFixtures::maxDifference(read({}, {}, {}, named).image, source()), 0);

        for (const Sample &other : all) {
            const ReadResult asOther = read(sample.bytes, {}, other.format);
            EXPECT_EQ(CodecFixtures::maxDifference(asOther.image, source()), 0) << "read with format " << other.format;
        }

        // The signature or file-type box, then something else.
        const QByteArray head = sample.bytes.first(QByteArray(sample.format) == "jxl" ? 2 : 32);
        for (const QByteArray &rest : {png, QByteArray(4096, '\0'), QByteArray(3, '\xff')}) {
            EXPECT_TRUE(read(head + rest).image.isNull());
        }
    }
}

// Decoders hold no state between calls: many at once on the thread pool give what one alone gives.
TEST_F(CodecImageHandlerTest, ConcurrentDecodesAgreeWithASingleOne)
{
    const QList<Sample> all = samples();
    if (all.isEmpty())
        GTEST_SKIP() << "no codec library or encoder on this system";
    QList<QFuture<QImage>> running;
    for (int i = 0; i < 24; ++i) {
        const QByteArray bytes = all.at(i % all.size()).bytes;
        running.append(PoolTask::run([bytes] { return CodecTest::read(bytes).image; }));
    }
    for (QFuture<QImage> &future : running)
        EXPECT_EQ(CodecFixtures::maxDifference(future.result(), source()), 0);
}

} // namespace
