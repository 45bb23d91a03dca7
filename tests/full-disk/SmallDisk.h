#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace Tavrel::Testing {

// A file system of a few megabytes that the tests can fill to the last byte: a tmpfs mounted in a mount
// namespace of this process's own, so that nothing of it is seen outside and it goes with the process. Mounting
// needs a process without threads (a namespace is a thread's own once threads run), so mount() is called first
// thing in main(). Where the machine allows no namespace or no mount (some CI containers), there is none, and
// whyNone() says why.
class SmallDisk
{
public:
    SmallDisk() = delete;

    // Makes the mount point and mounts the file system there; `size` in bytes. Once per process, before any
    // thread starts.
    static void mount(qint64 size);
    // Unmounts it and removes the mount point.
    static void unmount();

    // The mount point; empty when there is none.
    [[nodiscard]] static QString path();
    [[nodiscard]] static QString whyNone();

    // Fills the file system with one file (`filler` at the mount point) until not one more byte fits, then frees
    // `roomLeft` bytes (rounded up to whole pages). False when it was already full before anything was written,
    // or when a write failed for another reason.
    static bool fill(qint64 roomLeft = 0);
    // Removes the filler.
    static void unfill();

    // Every file below `folder`, by its path relative to it, with its bytes; the filler left out.
    [[nodiscard]] static QMap<QString, QByteArray> contents(const QString &folder);
};

} // namespace Tavrel::Testing
