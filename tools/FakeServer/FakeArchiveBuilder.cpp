/*
 * Invents comic archives from a seed and turns them into real image and ZIP bytes. pages() derives
 * the page list, renderPage() draws a page, encode() compresses it, and archiveBytes() packs the
 * pages with any extra entries. Nothing but finished bytes is kept, in a cache limited by size, so
 * a dropped entry is made again from the same inputs. One mutex guards the options, encoders,
 * cache and counters; it is released before drawing, encoding or zipping, so slow work on one
 * thread does not block the others.
 */
#include "tools/FakeServer/FakeArchiveBuilder.h"

#include "tools/FakeServer/FakeZip.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImageWriter>
#include <QLinearGradient>
#include <QMutexLocker>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <array>

namespace Tavrel::Tools {

namespace {

// Segments a..g of a seven-segment digit, for 0-9 and a-f.
constexpr std::array<quint8, 16> SegmentMasks = {
    0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F, 0x77, 0x7C, 0x39, 0x5E, 0x79, 0x71,
};

// Bit i of the mask switches on segments[i], so the array order below must stay a to g. Bars are a
// fifth of the cell's shorter side thick, at least one unit: a 50 by 100 cell gets bars of 10, and
// the horizontal ones are inset by 10 at both ends.
void drawSegmentDigit(QPainter &painter, int value, const QRectF &cell, const QColor &colour)
{
    // Masking to four bits keeps the index inside the 16-entry table for any value.
    const quint8 mask = SegmentMasks.at(size_t(value & 0xF));
    const qreal w = cell.width();
    const qreal h = cell.height();
    const qreal t = std::max<qreal>(1.0, std::min(w, h) / 5.0);
    const qreal x = cell.x();
    const qreal y = cell.y();
    const std::array<QRectF, 7> segments = {
        QRectF(x + t, y, w - 2 * t, t),                         // a
        QRectF(x + w - t, y + t, t, h / 2 - t),                 // b
        QRectF(x + w - t, y + h / 2, t, h / 2 - t),             // c
        QRectF(x + t, y + h - t, w - 2 * t, t),                 // d
        QRectF(x, y + h / 2, t, h / 2 - t),                     // e
        QRectF(x, y + t, t, h / 2 - t),                         // f
        QRectF(x + t, y + h / 2 - t / 2, w - 2 * t, t),         // g
    };
    for (size_t i = 0; i < segments.size(); ++i) {
        if (mask & (1u << i))
            painter.fillRect(segments[i], colour);
    }
}

// Draws hex digits centred in the box, as large as the box allows at a 1:2 cell ratio.
void drawSegmentText(QPainter &painter, const QString &text, const QRectF &box, const QColor &colour)
{
    if (text.isEmpty())
        return;
    const qsizetype count = text.size();
    qreal cellH = box.height();
    qreal cellW = cellH / 2.0;
    const qreal gapRatio = 0.35;
    // One gap fewer than digits. Two digits in a 100 by 100 box need 2 * 50 + 17.5 = 117.5, so
    // both cell sides shrink by 100 / 117.5, to about 42.6 by 85.1.
    const qreal needed = count * cellW + (count - 1) * cellW * gapRatio;
    if (needed > box.width()) {
        const qreal scale = box.width() / needed;
        cellW *= scale;
        cellH *= scale;
    }
    const qreal total = count * cellW + (count - 1) * cellW * gapRatio;
    qreal x = box.x() + (box.width() - total) / 2.0;
    const qreal y = box.y() + (box.height() - cellH) / 2.0;
    for (const QChar c : text) {
        // A character that is not a hex digit converts to 0 and is drawn as a zero.
        const int value = QString(c).toInt(nullptr, 16);
        drawSegmentDigit(painter, value, QRectF(x, y, cellW, cellH), colour);
        x += cellW * (1.0 + gapRatio);
    }
}

// Takes the first eight characters as a hex number, which just fits 32 bits, and hashes the whole
// id when they are not hex. Hex ids that share those eight digits therefore share a seed, and with
// it their colours and panels.
quint32 idSeed(const QString &archiveId)
{
    bool ok = false;
    const quint32 seed = archiveId.left(8).toUInt(&ok, 16);
    return ok ? seed : quint32(qHash(archiveId));
}

} // namespace

QList<FakePageFormat> FakeArchiveBuilder::defaultFormats()
{
    return {FakePageFormat::Jpeg, FakePageFormat::Png, FakePageFormat::WebP};
}

FakeArchiveBuilder::FakeArchiveBuilder()
    : FakeArchiveBuilder(Options{})
{
}

FakeArchiveBuilder::FakeArchiveBuilder(Options options)
    : m_options(std::move(options))
{
    // Reads m_options because the parameter has been moved from. A negative limit counts as zero,
    // and with zero the cache keeps no non-empty result.
    m_cache.setMaxCost(qsizetype(std::max<qint64>(0, m_options.cacheBytes)));
}

void FakeArchiveBuilder::setOptions(const Options &options)
{
    QMutexLocker lock(&m_mutex);
    m_options = options;
    // The cache keys do not contain quality or grain, so bytes made under the old options would
    // otherwise still be found.
    m_cache.clear();
    m_cache.setMaxCost(qsizetype(std::max<qint64>(0, m_options.cacheBytes)));
}

FakeArchiveBuilder::Options FakeArchiveBuilder::options() const
{
    QMutexLocker lock(&m_mutex);
    return m_options;
}

// An empty encoder removes the registered one, which puts the format back on Qt's own writer where
// encode() has one for it.
void FakeArchiveBuilder::setEncoder(FakePageFormat format, Encoder encoder)
{
    QMutexLocker lock(&m_mutex);
    if (encoder)
        m_encoders.insert(int(format), std::move(encoder));
    else
        m_encoders.remove(int(format));
    // Page keys name the format but not the encoder, so results of the previous encoder have to
    // go.
    m_cache.clear();
}

// Tells pages() and thumbnailFormat() which of the configured formats can be used. A registered
// encoder is enough for any format; JPEG XL and AVIF have no other way in.
bool FakeArchiveBuilder::canEncode(FakePageFormat format) const
{
    QMutexLocker lock(&m_mutex);
    if (m_encoders.contains(int(format)))
        return true;
    switch (format) {
    case FakePageFormat::Jpeg:
    case FakePageFormat::Png:
        return true;
    case FakePageFormat::WebP: {
        // Asked once: the routes run on several threads, and Qt makes its plug-ins' instances at their first use
        // without a lock.
        static const bool webp = QImageWriter::supportedImageFormats().contains("webp");
        return webp;
    }
    case FakePageFormat::JpegXl:
    case FakePageFormat::Avif:
        return false;
    }
    return false;
}

// Returns an empty Encoder when the format has no tool here or the program is not found, which
// useToolEncoders() takes as "not available". The returned function owns copies of the program
// path and the flag, so it does not depend on this builder.
FakeArchiveBuilder::Encoder FakeArchiveBuilder::toolEncoder(FakePageFormat format)
{
    if (format != FakePageFormat::JpegXl && format != FakePageFormat::Avif)
        return {};
    const bool jxl = format == FakePageFormat::JpegXl;
    const QString program = QStandardPaths::findExecutable(jxl ? QStringLiteral("cjxl") : QStringLiteral("avifenc"));
    if (program.isEmpty())
        return {};
    return [program, jxl](const QImage &image, int quality) -> QByteArray {
        // Each call gets its own directory, so calls running at once do not overwrite each other's
        // files. It is removed on every return path.
        QTemporaryDir dir;
        if (!dir.isValid())
            return {};
        const QString input = dir.filePath(QStringLiteral("page.png"));
        const QString output = dir.filePath(jxl ? QStringLiteral("page.jxl") : QStringLiteral("page.avif"));
        QImageWriter writer(input, "png");
        writer.setQuality(20);
        if (!writer.write(image))
            return {};
        QStringList arguments;
        // The quickest settings: pages are made on request, while a client waits.
        if (jxl) {
            arguments << input << output << QStringLiteral("-q") << QString::number(quality) << QStringLiteral("-e")
                      << QStringLiteral("3");
        } else {
            // The quantizer scale runs the other way from quality: 100 gives 0, 80 gives 20 * 63 /
            // 100 = 12, and 0 gives 63.
            const QString quantizer = QString::number(std::clamp((100 - quality) * 63 / 100, 0, 63));
            arguments << QStringLiteral("-s") << QStringLiteral("10") << QStringLiteral("-y") << QStringLiteral("420")
                      << QStringLiteral("--min") << quantizer << QStringLiteral("--max") << quantizer << input << output;
        }
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        // waitForFinished() also returns false when the program could not start or took over a
        // minute. Whatever the cause, the caller gets empty bytes, which pageBytes() and
        // thumbnailBytes() do not cache.
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            process.kill();
            process.waitForFinished(1000);
            return {};
        }
        QFile file(output);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
}

// Returns the formats that were set. A format whose tool is missing is left as it was, including
// an encoder registered earlier.
QList<FakePageFormat> FakeArchiveBuilder::useToolEncoders()
{
    QList<FakePageFormat> set;
    for (const FakePageFormat format : {FakePageFormat::JpegXl, FakePageFormat::Avif}) {
        if (Encoder encoder = toolEncoder(format)) {
            setEncoder(format, std::move(encoder));
            set << format;
        }
    }
    return set;
}

// The extension becomes part of the page path, so changing one changes the paths that page() has
// to match.
QString FakeArchiveBuilder::extensionOf(FakePageFormat format)
{
    switch (format) {
    case FakePageFormat::Jpeg:
        return QStringLiteral("jpg");
    case FakePageFormat::Png:
        return QStringLiteral("png");
    case FakePageFormat::WebP:
        return QStringLiteral("webp");
    case FakePageFormat::JpegXl:
        return QStringLiteral("jxl");
    case FakePageFormat::Avif:
        return QStringLiteral("avif");
    }
    return QStringLiteral("bin");
}

QByteArray FakeArchiveBuilder::mimeTypeOf(FakePageFormat format)
{
    switch (format) {
    case FakePageFormat::Jpeg:
        return QByteArrayLiteral("image/jpeg");
    case FakePageFormat::Png:
        return QByteArrayLiteral("image/png");
    case FakePageFormat::WebP:
        return QByteArrayLiteral("image/webp");
    case FakePageFormat::JpegXl:
        return QByteArrayLiteral("image/jxl");
    case FakePageFormat::Avif:
        return QByteArrayLiteral("image/avif");
    }
    return QByteArrayLiteral("application/octet-stream");
}

// Every choice comes from one generator seeded by the archive, so the same archive, options and
// usable formats give the same list. The draws form one sequence: adding, removing or reordering
// one changes the values after it, and pages already listed elsewhere would no longer match by
// path or size.
QList<FakePage> FakeArchiveBuilder::pages(const FakeArchive &archive) const
{
    const Options options = this->options();
    QList<FakePageFormat> formats;
    for (FakePageFormat format : options.formats) {
        // Duplicates are dropped so that listing a format twice does not make it more likely.
        if (canEncode(format) && !formats.contains(format))
            formats << format;
    }
    // The picks below index into this list, so it must not be empty.
    if (formats.isEmpty())
        formats << FakePageFormat::Jpeg;

    // Both halves of the 64-bit seed go in, so seeds that differ just in the upper half also give
    // different input.
    const quint32 parts[] = {quint32(archive.pageSeed), quint32(archive.pageSeed >> 32)};
    QRandomGenerator rng(parts, 2);
    const int layout = rng.bounded(4);
    const FakePageFormat mainFormat = formats.at(rng.bounded(int(formats.size())));
    const int jitter = std::max(0, options.sizeJitterPercent);
    // Changes a length by up to the jitter percentage either way; the + 1 is there because the
    // upper bound is exclusive. With a jitter of 10, a draw of -7 turns 1000 into 930. Results
    // stay at 16 or more.
    const auto jittered = [&rng, jitter](int value) {
        if (jitter == 0)
            return value;
        const int percent = rng.bounded(-jitter, jitter + 1);
        return std::max(16, value + value * percent / 100);
    };
    const QSize base(jittered(std::max(16, options.pageSize.width())), jittered(std::max(16, options.pageSize.height())));
    // The archive's jitter scales both ends of the range.
    const QSize asked(std::max(16, options.pageSize.width()), std::max(16, options.pageSize.height()));
    // Both sides must be larger than the normal size, otherwise the range is ignored and the pages
    // share the base size, apart from spreads and wobble.
    const bool ranged = options.largestPageSize.width() > asked.width()
        && options.largestPageSize.height() > asked.height();
    // With 1000 asked, a jittered base width of 1100 and a largest width of 2000, the upper end
    // becomes 2200. The product is taken in 64 bits so that large sizes do not overflow.
    const QSize largest = ranged ? QSize(int(qint64(options.largestPageSize.width()) * base.width() / asked.width()),
                                         int(qint64(options.largestPageSize.height()) * base.height() / asked.height()))
                                 : QSize();

    QList<FakePage> pages;
    pages.reserve(archive.pageCount);
    for (int number = 1; number <= archive.pageCount; ++number) {
        FakePage page;
        page.number = number;
        // About one page in ten draws its format again from the whole list, and may land on the
        // main one. With three formats, roughly one page in fifteen differs.
        page.format = rng.bounded(100) < 10 ? formats.at(rng.bounded(int(formats.size()))) : mainFormat;
        // The first page is not made a spread, and the short circuit means it uses no draw for it.
        const bool spread = number > 1 && rng.bounded(100) < options.spreadPercent;
        // Scans of one book differ by a few pixels from page to page.
        const int wobble = rng.bounded(0, 4);
        QSize own = base;
        if (ranged) {
            // One step serves both sides, so they grow together: halfway, at 500, a range from
            // 1000x1500 to 2000x3000 gives 1500x2250.
            const int step = rng.bounded(0, 1001);
            own = QSize(base.width() + (largest.width() - base.width()) * step / 1000,
                        base.height() + (largest.height() - base.height()) * step / 1000);
        }
        // The wobble comes off after doubling: a 1000x1500 spread with a wobble of 2 is 1998x1498.
        // Sides start at 16 or more and lose at most 3, so they stay positive.
        page.size = QSize(own.width() * (spread ? 2 : 1) - wobble, own.height() - wobble);
        const QString ext = extensionOf(page.format);
        switch (layout) {
        case 0:
            page.path = QStringLiteral("page_%1.%2").arg(number, 3, 10, QLatin1Char('0')).arg(ext);
            break;
        case 1:
            // Ten pages to a chapter, while page numbers run on: page 10 is in chapter1, page 11
            // in chapter2 as page_11. The width of 2 is a minimum, so page 100 keeps three digits.
            page.path = QStringLiteral("chapter%1/page_%2.%3")
                            .arg((number - 1) / 10 + 1)
                            .arg(number, 2, 10, QLatin1Char('0'))
                            .arg(ext);
            break;
        case 2:
            page.path = QStringLiteral("第%1話/%2.%3")
                            .arg((number - 1) / 10 + 1)
                            .arg(number, 3, 10, QLatin1Char('0'))
                            .arg(ext);
            break;
        default:
            // Unpadded numbers: only a natural sort puts "p 10" after "p 9".
            page.path = QStringLiteral("Vol 1 (scan)/p %1.%2").arg(number).arg(ext);
            break;
        }
        pages.append(page);
    }
    return pages;
}

// Builds the whole list again, because a page's properties depend on the draws for the pages
// before it. The path must match exactly, and names from otherEntries() are not found here.
std::optional<FakePage> FakeArchiveBuilder::page(const FakeArchive &archive, const QString &path) const
{
    const QList<FakePage> all = pages(archive);
    for (const FakePage &entry : all) {
        if (entry.path == path)
            return entry;
    }
    return std::nullopt;
}

// Depends on the seed alone: 9 gets the extra entry, 10 does not. archiveBytes() writes the same
// XML into each name returned, so another kind of entry needs its own content there.
QList<QString> FakeArchiveBuilder::otherEntries(const FakeArchive &archive) const
{
    if (archive.pageSeed % 3 == 0)
        return {QStringLiteral("ComicInfo.xml")};
    return {};
}

// The picture depends on the id, the page number and the size. Later steps paint over earlier
// ones: background, panels, fold, number box, id. Sides below 8 are raised to 8.
QImage FakeArchiveBuilder::renderPage(const QString &archiveId, int number, QSize size)
{
    const int w = std::max(8, size.width());
    const int h = std::max(8, size.height());
    QImage image(w, h, QImage::Format_RGB32);
    const quint32 seed = idSeed(archiveId);
    const int hue = int(seed % 360);
    const quint32 parts[] = {seed, quint32(number)};
    QRandomGenerator rng(parts, 2);

    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, h);
    gradient.setColorAt(0, QColor::fromHsv(hue, 40, 250));
    gradient.setColorAt(1, QColor::fromHsv(hue, 90, 205));
    painter.fillRect(QRect(0, 0, w, h), gradient);

    // A few panels with some lines in them, so the image is not one flat colour.
    const int margin = std::max(2, std::min(w, h) / 20);
    // Measures follow the shorter side: an 800x1200 page has a margin of 40 and a border of 4, and
    // its panel area starts at y = 140, leaving the strip above free for the id.
    const int border = std::max(1, std::min(w, h) / 200);
    // The first draw from the generator, so a thumbnail has as many panel rows as its full page.
    const int rows = 2 + rng.bounded(2);
    const QRect area(margin, margin + h / 12, w - 2 * margin, h - 2 * margin - h / 12);
    for (int row = 0; row < rows; ++row) {
        // Edges are computed from the whole height each time, so rounding does not add up. With
        // two rows in an area 1020 high starting at 140, the first ends at 630 and the second
        // starts at 650, a gap of half a margin.
        const int top = area.top() + area.height() * row / rows;
        const int bottom = area.top() + area.height() * (row + 1) / rows - margin / 2;
        const int columns = 1 + rng.bounded(w > h ? 4 : 3);
        for (int column = 0; column < columns; ++column) {
            const int left = area.left() + area.width() * column / columns;
            const int right = area.left() + area.width() * (column + 1) / columns - margin / 2;
            const QRect panel(QPoint(left, top), QPoint(right, bottom));
            // The modulo keeps the hue within the 0 to 359 that fromHsv() accepts.
            painter.fillRect(panel, QColor::fromHsv((hue + 30 * (row + column)) % 360, 60, 235));
            painter.setPen(QPen(QColor::fromHsv(hue, 120, 120), std::max(1, border)));
            const int strokes = 3 + rng.bounded(4);
            for (int s = 0; s < strokes; ++s) {
                // bounded() needs a positive limit, hence the minimum of 1 for very narrow panels.
                painter.drawLine(panel.left() + rng.bounded(std::max(1, panel.width())), panel.top(),
                                 panel.left() + rng.bounded(std::max(1, panel.width())), panel.bottom());
            }
            // The outline is drawn after the strokes so that it covers their ends.
            painter.setPen(QPen(Qt::black, border));
            painter.drawRect(panel);
        }
    }

    // Judged by shape alone, so any page wider than it is high gets a fold, marked as a spread or
    // not.
    if (w > h) {
        // The fold of a double page.
        painter.fillRect(QRect(w / 2 - border * 2, 0, border * 4, h), QColor(60, 60, 60));
    }

    // The page number, large, in a white box in the middle.
    const qreal boxW = std::min<qreal>(w * 0.7, h * 0.6);
    // The width limit by height matters on spreads: 1600x1200 gives a box 720 wide, not 1120,
    // while 800x1200 gives 560 by 308.
    const qreal boxH = boxW * 0.55;
    const QRectF box((w - boxW) / 2.0, (h - boxH) / 2.0, boxW, boxH);
    painter.fillRect(box, Qt::white);
    painter.setPen(QPen(Qt::black, border * 2));
    painter.drawRect(box);
    drawSegmentText(painter, QString::number(number), box.adjusted(boxW * 0.08, boxH * 0.12, -boxW * 0.08, -boxH * 0.12),
                    Qt::black);

    // The start of the archive id, so that pages of different archives can be told apart too.
    const QRectF header(margin, margin / 2.0, w - 2.0 * margin, h / 14.0);
    drawSegmentText(painter, archiveId.left(6).toLower(), header, QColor::fromHsv(hue, 200, 90));
    painter.end();
    return image;
}

// Adds brightness noise in place. The same seed and image size give the same noise, so a
// regenerated page has the same pixels.
void FakeArchiveBuilder::addGrain(QImage &image, quint32 seed)
{
    // The loop below reads each scan line as 32-bit QRgb values, which other formats may not hold.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image.convertTo(QImage::Format_RGB32);
    // xorshift32: QRandomGenerator per pixel would cost more than the drawing of the page.
    quint32 state = seed ? seed : 0x9E3779B9u;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // The low five bits give -16 to 15. The three channels share the shift, so the pixel
            // gets lighter or darker, and the clamp stops 250 + 15 at 255 instead of spilling into
            // the next channel.
            const int shift = int(state & 31u) - 16;
            const QRgb pixel = line[x];
            line[x] = qRgb(std::clamp(qRed(pixel) + shift, 0, 255), std::clamp(qGreen(pixel) + shift, 0, 255),
                           std::clamp(qBlue(pixel) + shift, 0, 255));
        }
    }
}

// Returns empty bytes when the format has no encoder or writing fails. A registered encoder takes
// precedence over Qt's writer, even for JPEG or PNG.
QByteArray FakeArchiveBuilder::encode(const QImage &image, FakePageFormat format, int quality) const
{
    Encoder custom;
    {
        QMutexLocker lock(&m_mutex);
        // Copied so that the encoder runs without the lock, since an external tool may take
        // seconds. Several threads can therefore be inside the same encoder at once, and it has to
        // allow that.
        custom = m_encoders.value(int(format));
    }
    if (custom)
        return custom(image, quality);

    QByteArray name;
    switch (format) {
    case FakePageFormat::Jpeg:
        name = "jpeg";
        break;
    case FakePageFormat::Png:
        name = "png";
        break;
    case FakePageFormat::WebP:
        name = "webp";
        break;
    case FakePageFormat::JpegXl:
    case FakePageFormat::Avif:
        return {};
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, name);
    // Qt reads "quality" as the zlib effort for PNG; a low effort keeps generation quick.
    writer.setQuality(format == FakePageFormat::Png ? 20 : quality);
    if (!writer.write(image))
        return {};
    return out;
}

std::optional<QByteArray> FakeArchiveBuilder::cached(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    // The copy is made under the lock, because an insert on another thread may delete the cached
    // object as soon as the lock is released.
    if (const QByteArray *bytes = m_cache.object(key))
        return *bytes;
    return std::nullopt;
}

void FakeArchiveBuilder::store(const QString &key, const QByteArray &bytes)
{
    QMutexLocker lock(&m_mutex);
    // The cache owns the new object. Its cost is its size in bytes, which makes the cache limit a
    // byte limit; an object larger than the whole limit is deleted at once, so callers return
    // their own copy.
    m_cache.insert(key, new QByteArray(bytes), qsizetype(bytes.size()));
}

// The cache is not locked between lookup and store, so two threads asking for the same new page
// may both make it; the later store replaces the earlier one.
QByteArray FakeArchiveBuilder::pageBytes(const FakeArchive &archive, const FakePage &page)
{
    const QString key = QStringLiteral("page|%1|%2|%3|%4|%5x%6")
                            .arg(archive.id)
                            .arg(archive.pageSeed)
                            .arg(page.number)
                            .arg(int(page.format))
                            .arg(page.size.width())
                            .arg(page.size.height());
    if (auto hit = cached(key))
        return *hit;
    // One snapshot, so grain and quality come from the same set of options.
    const Options current = options();
    QImage image = renderPage(archive.id, page.number, page.size);
    // Mixing in the page number gives the pages of one archive different grain.
    if (current.grain)
        addGrain(image, idSeed(archive.id) ^ (quint32(page.number) * 0x01000193u));
    const QByteArray bytes = encode(image, page.format, current.quality);
    {
        QMutexLocker lock(&m_mutex);
        // Counts encoding runs, failed ones included, but not cache hits or thumbnails.
        ++m_encodedPages;
    }
    // A failure is not stored, so the next request tries again.
    if (!bytes.isEmpty())
        store(key, bytes);
    return bytes;
}

FakePageFormat FakeArchiveBuilder::thumbnailFormat(const FakeArchive &archive, int page) const
{
    QList<FakePageFormat> formats;
    for (const FakePageFormat format : options().thumbnailFormats) {
        if (canEncode(format) && !formats.contains(format))
            formats << format;
    }
    if (formats.isEmpty())
        return FakePageFormat::Jpeg;
    // Consecutive pages take the formats in turn: with three formats and seed 10, page 1 gets
    // index 11 % 3 = 2 and page 2 gets index 0.
    return formats.at(qsizetype((archive.pageSeed + quint64(page)) % quint64(formats.size())));
}

QByteArray FakeArchiveBuilder::thumbnailBytes(const FakeArchive &archive, int pageNumber)
{
    const QList<FakePage> all = pages(archive);
    if (pageNumber < 1 || pageNumber > all.size())
        return {};
    const FakePage &entry = all.at(pageNumber - 1);
    const int width = std::max(16, options().thumbnailWidth);
    // Keeps the page's proportions: at width 200, a 1000x1500 page becomes 200x300 and a 1998x1498
    // spread 200x149. The lower limits guard against a zero divisor and a height too small to
    // draw.
    const QSize size(width, std::max(16, width * entry.size.height() / std::max(1, entry.size.width())));
    const FakePageFormat format = thumbnailFormat(archive, pageNumber);
    const QString key = QStringLiteral("thumb|%1|%2|%3|%4x%5|%6")
                            .arg(archive.id)
                            .arg(archive.pageSeed)
                            .arg(pageNumber)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(int(format));
    if (auto hit = cached(key))
        return *hit;
    // Drawn anew at the small size instead of scaled down, without grain and at a fixed quality,
    // so the quality option does not affect thumbnails.
    const QByteArray bytes = encode(renderPage(archive.id, pageNumber, size), format, 80);
    if (!bytes.isEmpty())
        store(key, bytes);
    return bytes;
}

// Pages come through pageBytes(), so the archive reuses pages already cached and leaves new ones
// in the cache for single-page requests.
QByteArray FakeArchiveBuilder::archiveBytes(const FakeArchive &archive)
{
    const QString key = QStringLiteral("zip|%1|%2|%3").arg(archive.id).arg(archive.pageSeed).arg(archive.pageCount);
    if (auto hit = cached(key))
        return *hit;
    QList<FakeZip::Entry> entries;
    const QList<QString> others = otherEntries(archive);
    for (const QString &name : others) {
        // Escaping keeps a title with & or < from breaking the XML.
        const QByteArray xml = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ComicInfo><Title>")
            + archive.title.toHtmlEscaped().toUtf8() + QByteArrayLiteral("</Title><PageCount>")
            + QByteArray::number(archive.pageCount) + QByteArrayLiteral("</PageCount></ComicInfo>\n");
        entries.append({name, xml, true});
    }
    const QList<FakePage> all = pages(archive);
    for (const FakePage &entry : all)
        entries.append({entry.path, pageBytes(archive, entry), false});
    const std::optional<QByteArray> zip = FakeZip::build(entries);
    // A failed build returns empty bytes and is neither counted nor cached.
    if (!zip)
        return {};
    {
        QMutexLocker lock(&m_mutex);
        ++m_builtArchives;
    }
    store(key, *zip);
    return *zip;
}

QByteArray FakeArchiveBuilder::placeholderThumbnail()
{
    // Made at the first call and shared afterwards; C++ guarantees that a local static is
    // initialised once even when threads arrive together. It bypasses the cache, so clearCache()
    // does not affect it.
    static const QByteArray bytes = [] {
        QImage image(200, 280, QImage::Format_RGB32);
        image.fill(QColor(224, 224, 224));
        QPainter painter(&image);
        painter.setPen(QPen(QColor(160, 160, 160), 6));
        painter.drawRect(QRect(10, 10, 180, 260));
        painter.drawLine(20, 20, 180, 260);
        painter.drawLine(180, 20, 20, 260);
        // Painting must be finished before the image is saved.
        painter.end();
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "png");
        return out;
    }();
    return bytes;
}

// Drops pages, thumbnails and archives alike. The counters keep their values, so work done again
// afterwards adds to them.
void FakeArchiveBuilder::clearCache()
{
    QMutexLocker lock(&m_mutex);
    m_cache.clear();
}

int FakeArchiveBuilder::encodedPages() const
{
    QMutexLocker lock(&m_mutex);
    return m_encodedPages;
}

int FakeArchiveBuilder::builtArchives() const
{
    QMutexLocker lock(&m_mutex);
    return m_builtArchives;
}

} // namespace Tavrel::Tools
