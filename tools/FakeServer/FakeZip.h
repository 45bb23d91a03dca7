#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace Tavrel::Tools {

// Zip files in memory, through libzip: the fake server builds its archives with it and tests read them back.
class FakeZip
{
public:
    struct Entry
    {
        QString name; // path inside the zip, '/' separated, UTF-8 flagged
        QByteArray data;
        bool compress = false; // images are stored as they are, like most comic archives
    };

    // None when libzip refuses (it does not for names and sizes this server makes).
    [[nodiscard]] static std::optional<QByteArray> build(const QList<Entry> &entries);
    // The entries in the zip's own order; none when the bytes are not a zip file.
    [[nodiscard]] static std::optional<QList<Entry>> read(const QByteArray &zip);
};

} // namespace Tavrel::Tools
