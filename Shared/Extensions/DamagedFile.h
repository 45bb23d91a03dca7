#pragma once

#include "Shared/Services/IFilesService.h"

#include <QDateTime>
#include <QString>

namespace Tavrel::Shared::Extensions {

// A file of ours that could not be used is moved out of the way rather than written over at the next save: a
// hand edit gone wrong can still be mended, and the program starts with defaults beside it. Any thread.
class DamagedFile
{
public:
    DamagedFile() = delete;

    struct Aside
    {
        // Where the file is kept now; empty when it could be neither moved nor copied (it is then left as it is).
        QString path;
        // Why it could not be moved (empty when it was).
        QString error;
    };

    // Moves the file to "<path>.corrupt-<yyyyMMdd-HHmmss>" (local time), or "-2", "-3"... after that when the
    // name is taken, so that a second damage within a second never overwrites the first. Where it cannot be
    // moved it is copied. The kept file has the file's mode; with OwnerOnly (the file may hold API keys) it is
    // made 0600 whatever that mode was. Never throws.
    static Aside moveAside(const QString &path, Services::FileMode mode = Services::FileMode::Default,
                           const QDateTime &now = QDateTime::currentDateTime());
};

} // namespace Tavrel::Shared::Extensions
