#pragma once

#include "tools/FakeServer/FakeArchiveList.h"
#include "tools/FakeServer/FakeRecords.h"

#include <QJsonArray>
#include <QJsonObject>

namespace Tavrel::Tools {

// The server's JSON forms of the library records.
class FakeJson
{
public:
    // ArchiveMetadata: arcid, title, filename, tags, isnew, extension, progress, pagecount, lastreadtime, size,
    // summary (null when never set) and toc (only when the archive has one).
    [[nodiscard]] static QJsonObject archive(const FakeArchive &archive);
    [[nodiscard]] static QJsonArray archives(const QList<FakeArchive> &archives);
    [[nodiscard]] static QJsonArray archives(const FakeArchiveList &archives);
    // Category: id, name, pinned (0/1), search ("" when static), archives (empty when dynamic).
    [[nodiscard]] static QJsonObject category(const FakeCategory &category);
    // Tank: id, name, summary, tags, archives, progress.
    [[nodiscard]] static QJsonObject tankoubon(const FakeTankoubon &tank);
    [[nodiscard]] static QJsonObject plugin(const FakePlugin &plugin);
    [[nodiscard]] static QJsonArray strings(const QStringList &values);
};

} // namespace Tavrel::Tools
