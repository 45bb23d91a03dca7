/*
 * Gives the process a small tmpfs of its own and fills it on demand, so that writes there fail for
 * lack of room. mount() makes a directory, moves the process into a new mount namespace and mounts
 * there; the outcome is left in two globals, a path on success or a reason on failure. fill()
 * takes up the room with a filler file, contents() reads a folder while leaving that file out, and
 * unfill() deletes it to give the room back.
 */
#include "tests/full-disk/SmallDisk.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace Tavrel::Testing {

namespace {

// Empty until every step of mount() has succeeded, and again after unmount(), so an empty path
// means there is no disk.
std::string g_path;
std::string g_whyNone;

std::string fillerPath()
{
    return g_path + "/filler";
}

bool writeProcFile(const char *path, const std::string &text)
{
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0)
        return false;
    // The kernel takes an ID map in one write, so a short write counts as a failure.
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return written;
}

// A mount namespace of our own: as root directly, else (or where root may not) inside a user namespace in which
// this user is root.
std::string enterOwnNamespace()
{
    if (::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0)
        return {};
    const std::string rootOnly = std::strerror(errno);
    // Read before unshare(), because in a new user namespace without a map these calls return the
    // overflow IDs.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return std::string("no mount namespace (") + rootOnly + ") nor user namespace (" + std::strerror(errno) + ")";
    // An unprivileged process may write gid_map only after setgroups is denied. Each map has one
    // entry: user 1000 gives "0 1000 1", so ID 0 inside stands for 1000 outside.
    if (!writeProcFile("/proc/self/setgroups", "deny") ||
        !writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return std::string("the user namespace's identity cannot be set: ") + std::strerror(errno);
    return {};
}

} // namespace

void SmallDisk::mount(qint64 size)
{
    const char *temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/tavrel-full-disk-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        g_whyNone = std::string("no mount point can be made: ") + std::strerror(errno);
        return;
    }
    const std::string point = pattern;
    std::string why = enterOwnNamespace();
    // Nothing mounted here may reach the namespace we came from.
    if (why.empty() && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        why = std::string("the mounts cannot be made private: ") + std::strerror(errno);
    const std::string options = "size=" + std::to_string(size) + ",mode=0700";
    if (why.empty() && ::mount("tmpfs", point.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        why = std::string("a tmpfs cannot be mounted: ") + std::strerror(errno);
    if (!why.empty()) {
        ::rmdir(point.c_str());
        g_whyNone = why;
        return;
    }
    g_path = point;
}

void SmallDisk::unmount()
{
    if (g_path.empty())
        return;
    ::umount2(g_path.c_str(), MNT_DETACH);
    ::rmdir(g_path.c_str());
    g_path.clear();
}

QString SmallDisk::path()
{
    return QString::fromStdString(g_path);
}

QString SmallDisk::whyNone()
{
    return QString::fromStdString(g_whyNone);
}

bool SmallDisk::fill(qint64 roomLeft)
{
    // What is to stay free is held by a file of its own while the rest fills.
    const std::string reserve = g_path + "/reserve";
    // With roomLeft 12288 the reserve takes that many bytes first, the filler takes the rest, and
    // deleting the reserve at the end frees the 12288 again.
    if (roomLeft > 0) {
        const int held = ::open(reserve.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string bytes(size_t(roomLeft), 'r');
        const bool reserved = held >= 0 && ::write(held, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        if (held >= 0)
            ::close(held);
        if (!reserved)
            return false;
    }
    const int fd = ::open(fillerPath().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        return false;
    // Large pieces first, then single bytes into what is left of the last page.
    static const std::string piece(64 * 1024, 'f');
    qint64 written = 0;
    int failure = 0;
    // A write larger than the room goes in part and returns a short count, so the loop goes on
    // until a write fails. An error other than ENOSPC skips the single bytes.
    for (const size_t length : {piece.size(), size_t(1)}) {
        while (true) {
            const ssize_t n = ::write(fd, piece.data(), length);
            if (n > 0) {
                written += n;
                continue;
            }
            failure = errno;
            break;
        }
        if (failure != ENOSPC)
            break;
    }
    ::close(fd);
    if (roomLeft > 0)
        ::unlink(reserve.c_str());
    // A disk that is already full gives false, since nothing was written, so unfill() belongs
    // between two fills.
    return written > 0 && failure == ENOSPC;
}

void SmallDisk::unfill()
{
    ::unlink(fillerPath().c_str());
}

QMap<QString, QByteArray> SmallDisk::contents(const QString &folder)
{
    QMap<QString, QByteArray> files;
    const QString filler = QString::fromStdString(fillerPath());
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (file == filler)
            continue;
        // An unreadable file still gets an entry, with "?" for its content.
        QFile read(file);
        files.insert(QDir(folder).relativeFilePath(file), read.open(QIODevice::ReadOnly) ? read.readAll()
                                                                                          : QByteArrayLiteral("?"));
    }
    return files;
}

} // namespace Tavrel::Testing
