#pragma once

#include "tools/FakeServer/FakeRecords.h"

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QMutex>

#include <functional>
#include <optional>

namespace Tavrel::Tools {

// Makes the files of a fake archive: the page images, their thumbnails and the zip/cbz file that holds them.
// Everything follows from the archive's id and page seed, so the same archive always gives the same bytes.
// Files are made on first request and kept in a memory cache bounded by size. Safe to call from any thread.
class FakeArchiveBuilder
{
public:
    [[nodiscard]] static QList<FakePageFormat> defaultFormats();

    // Encodes a page image; an empty result means the encoder failed.
    using Encoder = std::function<QByteArray(const QImage &image, int quality)>;

    struct Options
    {
        QSize pageSize{800, 1200};  // a portrait page; spreads are twice as wide
        // When larger than pageSize: each page's size lies between the two (both sides scaled alike, drawn per
        // page from the archive's seed), as the scans of one library differ; empty keeps pages near pageSize.
        QSize largestPageSize;
        // Fine noise over the pages, as on scanned paper, so that their JPEG files are as large and as slow to
        // decode as real ones; flat drawn colours compress far better than any scan.
        bool grain = false;
        QList<FakePageFormat> formats = defaultFormats(); // JPEG, PNG and WebP
        int spreadPercent = 12;     // share of pages (not the first) that are double-page spreads
        int sizeJitterPercent = 8;  // archives differ in size by up to this much
        int thumbnailWidth = 300;
        // Thumbnails come in one of these (per page, from the archive's seed), among those that can be encoded.
        QList<FakePageFormat> thumbnailFormats{FakePageFormat::Jpeg};
        int quality = 85;
        qint64 cacheBytes = 256LL * 1024 * 1024;
    };

    FakeArchiveBuilder();
    explicit FakeArchiveBuilder(Options options);
    FakeArchiveBuilder(const FakeArchiveBuilder &) = delete;
    FakeArchiveBuilder &operator=(const FakeArchiveBuilder &) = delete;

    // New options empty the cache: sizes and formats of every page may change.
    void setOptions(const Options &options);
    [[nodiscard]] Options options() const;
    // JPEG, PNG and WebP come with Qt; JPEG XL and AVIF pages appear once an encoder for them is set.
    void setEncoder(FakePageFormat format, Encoder encoder);
    [[nodiscard]] bool canEncode(FakePageFormat format) const;
    // JPEG XL and AVIF through Debian's cjxl and avifenc, run as programs; an empty encoder when the program is
    // not installed, so that a system without them serves the other formats only.
    [[nodiscard]] static Encoder toolEncoder(FakePageFormat format);
    // Sets the tool encoders of JPEG XL and AVIF where the programs exist; gives the formats it set.
    QList<FakePageFormat> useToolEncoders();

    // The pages of the archive in reading order. Cheap: nothing is drawn.
    [[nodiscard]] QList<FakePage> pages(const FakeArchive &archive) const;
    [[nodiscard]] std::optional<FakePage> page(const FakeArchive &archive, const QString &path) const;
    // Files in the archive that are not pages (the server leaves them out of the page list).
    [[nodiscard]] QList<QString> otherEntries(const FakeArchive &archive) const;

    // The encoded page; empty when its encoder failed.
    [[nodiscard]] QByteArray pageBytes(const FakeArchive &archive, const FakePage &page);
    // A small image of the page (1-based), as the server's thumbnails are: JPEG unless other thumbnail formats
    // are set; empty for a page out of range.
    [[nodiscard]] QByteArray thumbnailBytes(const FakeArchive &archive, int page);
    // The whole zip/cbz file.
    [[nodiscard]] QByteArray archiveBytes(const FakeArchive &archive);
    // What the server sends for a thumbnail that does not exist yet (its "noThumb.png").
    [[nodiscard]] static QByteArray placeholderThumbnail();

    // Draws a page: colours from the archive id, the page number in large segment digits, the start of the id on
    // top, a gutter down the middle of a spread. Needs no fonts, so it looks the same on every machine.
    [[nodiscard]] static QImage renderPage(const QString &archiveId, int number, QSize size);
    // Adds the noise of the grain option, the same for the same page every time.
    static void addGrain(QImage &image, quint32 seed);
    [[nodiscard]] static QString extensionOf(FakePageFormat format);
    [[nodiscard]] static QByteArray mimeTypeOf(FakePageFormat format);

    void clearCache();
    // How many page images and archive files were made (not taken from the cache) since start.
    [[nodiscard]] int encodedPages() const;
    [[nodiscard]] int builtArchives() const;

private:
    [[nodiscard]] QByteArray encode(const QImage &image, FakePageFormat format, int quality) const;
    [[nodiscard]] FakePageFormat thumbnailFormat(const FakeArchive &archive, int page) const;
    [[nodiscard]] std::optional<QByteArray> cached(const QString &key) const;
    void store(const QString &key, const QByteArray &bytes);

    mutable QMutex m_mutex;
    Options m_options;
    QHash<int, Encoder> m_encoders;
    mutable QCache<QString, QByteArray> m_cache;
    int m_encodedPages = 0;
    int m_builtArchives = 0;
};

} // namespace Tavrel::Tools
