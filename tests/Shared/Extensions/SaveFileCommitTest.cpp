#include "Shared/Extensions/SaveFileCommit.h"
#include "Shared/Models/DownloadPayload.h"
#include "Shared/Services/FileAccessError.h"
#include "Shared/Services/ImagesService.h"
#include "Ui/Services/FilesService.h"
#include "tests/Support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace Tavrel::Shared;

namespace {

// While it lives, no file of the process may grow past `bytes`: a write beyond fails as on a full disk, without
// the signal that would end the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        m_active = ::getrlimit(RLIMIT_FSIZE, &m_before) == 0;
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        m_active = m_active && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    [[nodiscard]] bool active() const { return m_active; }

private:
    rlimit m_before{};
    void (*m_signal)(int) = SIG_DFL;
    bool m_active = false;
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

// Every save of the program ends through the same commit; the new content is too long for what may be written,
// and the failure comes in write() for a long one and only when commit() flushes the buffer for a short one.
TEST(SaveFileCommit, AWriteStoppedAtItsLastFlushLeavesTheOldFileAndSaysWhy)
{
    using Write = std::function<QString(const QString &path, const QByteArray &bytes)>;
    const struct
    {
        const char *what;
        Write write;
    } writers[] = {
        {"whole-file write", [](const QString &path, const QByteArray &bytes) {
             return Extensions::SaveFileCommit::write(path, bytes);
         }},
        {"files service", [](const QString &path, const QByteArray &bytes) {
             try {
                 Tavrel::Ui::Services::FilesService::writeFileNow(path, bytes, Services::FileMode::OwnerOnly);
             } catch (const Services::FileAccessError &error) {
                 return error.reason();
             }
             return QString();
         }},
        {"thumbnail cache file", &Services::ImagesService::writeThumbnailFile},
        {"saved download", [](const QString &path, const QByteArray &bytes) {
             return Models::DownloadPayload(bytes, QStringLiteral("a"), QStringLiteral(".zip")).saveTo(path);
         }},
    };
    const QString folder = Tavrel::Testing::testHome() + QStringLiteral("/saves");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/file");
    for (const auto &writer : writers) {
        for (const qsizetype size : {qsizetype(100), qsizetype(100 * 1024)}) {
            SCOPED_TRACE(std::string(writer.what) + ", " + std::to_string(size) + " bytes");
            ASSERT_TRUE(writer.write(path, QByteArrayLiteral("the old content")).isEmpty());
            QString error;
            {
                const FileSizeLimit limit(64);
                ASSERT_TRUE(limit.active());
                error = writer.write(path, QByteArray(size, 'n'));
            }
            EXPECT_TRUE(error.contains(QStringLiteral("File too large"))) << error.toStdString();
            EXPECT_EQ(readAll(path), QByteArrayLiteral("the old content"));
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("file")});
        }
    }
}
