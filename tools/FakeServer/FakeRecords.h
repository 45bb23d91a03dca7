#pragma once

#include <QList>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace Tavrel::Tools {

// Image formats a generated page may have. JPEG XL and AVIF need an encoder registered with the archive builder.
enum class FakePageFormat { Jpeg, Png, WebP, JpegXl, Avif };

struct FakeTocEntry
{
    QString name;
    int page = 0;
};

// One archive as the server keeps it. Members mirror what the server sends; the rest drives the generated files.
struct FakeArchive
{
    QString id;                     // 40 hex digits
    QString title;
    QString tags;                   // comma-separated, "namespace:value" or bare
    std::optional<QString> summary; // the server sends null for an archive that never had one
    bool isNew = false;
    QString extension;              // "zip" or "cbz"
    QString filename;               // file name in the content folder
    int pageCount = 0;
    int progress = 0;               // 0: never read
    qint64 lastReadTime = 0;        // Unix seconds, 0: never read
    qint64 size = 0;                // bytes, as the server reports it
    QList<FakeTocEntry> toc;

    quint64 pageSeed = 0;           // page names, formats and sizes follow from it
    int thumbnailPage = 1;          // the page the cover thumbnail shows
    bool thumbnailReady = true;     // false: the server still has to make the cover thumbnail
    QSet<int> pageThumbnails;       // pages whose small thumbnail exists
};

struct FakeCategory
{
    QString id; // "SET_" + 10 digits
    QString name;
    QString search; // non-empty: a dynamic category, whose archives follow from the search
    bool pinned = false;
    QStringList archives; // archive or tankoubon ids, for a static category
};

struct FakeTankoubon
{
    QString id; // "TANK_" + 10 digits
    QString name;
    QString summary;
    QString tags;
    QStringList archives; // in reading order
    int progress = 0;     // global page over all archives
    qint64 lastReadTime = 0;
    int thumbnailPage = 1;
};

struct FakePluginParameter
{
    QString name;
    QString desc;
    QString type; // "bool", "int" or "string"
    QString defaultValue;
};

struct FakePlugin
{
    QString name;
    QString nameSpace;
    QString type; // "metadata", "download", "login" or "script"
    QString author;
    QString description;
    QString version;
    QString oneshotArg;
    QString urlRegex;
    QString loginFrom;
    QList<FakePluginParameter> parameters;
    // What a run of a metadata plug-in proposes; an error text makes every run fail with it.
    QString proposedTags;
    QString proposedTitle;
    QString failure;
};

// One page of a generated archive.
struct FakePage
{
    int number = 0;  // 1-based
    QString path;    // path inside the archive file
    FakePageFormat format = FakePageFormat::Jpeg;
    QSize size;
};

} // namespace Tavrel::Tools
