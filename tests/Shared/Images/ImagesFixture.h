/*
 * Gives image tests a service that talks to a fake server and writes real files, with helpers to
 * count requests and to reach the cache files directly. The base fixture comes up first, then the
 * archive's state, then the service, and teardown releases the service before the base. The
 * counters read the server's log, which pagePaths clears, so a test gets its paths first and
 * counts afterwards.
 */
#pragma once

#include "Shared/Providers/ArchivesProvider.h"
#include "Shared/Services/ImageProcessingService.h"
#include "Shared/Services/ImagesService.h"
#include "Ui/Services/FilesService.h"
#include "tests/Shared/Images/LibraryImageProcessing.h"
#include "tests/Shared/Providers/ProvidersFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace Tavrel::Testing {

// The fake server with its client, and an image service whose disk cache lies in the test's own data folder.
class ImagesFixture : public ProvidersFixture
{
protected:
    void SetUp() override
    {
        ProvidersFixture::SetUp();
        // A fatal assertion in the base only returns from the base's own SetUp, so without this
        // check the code below would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        // The first archive's cover exists on the server, its page thumbnails do not yet.
        library().updateArchive(archiveId(), [](Tools::FakeArchive &a) {
            a.thumbnailReady = true;
            a.pageThumbnails.clear();
        });
        m_files = std::make_shared<Ui::Services::FilesService>();
        m_images = std::make_shared<Shared::Services::ImagesService>(m_files,
                                                                     std::make_shared<LibraryImageProcessing>());
    }

    void TearDown() override
    {
        m_images.reset();
        m_files.reset();
        ProvidersFixture::TearDown();
    }

    Shared::Services::ImagesService &images() { return *m_images; }

    [[nodiscard]] int requestsEndingWith(QLatin1String tail) const
    {
        // Goes by the end of the path alone, so requests for different archives are counted
        // together.
        int count = 0;
        const QList<Tools::FakeRequest> log = requests();
        for (const Tools::FakeRequest &request : log)
            count += request.path.endsWith(tail) ? 1 : 0;
        return count;
    }
    [[nodiscard]] int thumbnailRequests() const { return requestsEndingWith(QLatin1String("/thumbnail")); }
    [[nodiscard]] int pageRequests() const { return requestsEndingWith(QLatin1String("/page")); }

    // The server paths of the first archive's pages, as the reader gets them.
    QStringList pagePaths()
    {
        const auto images = run(Shared::Providers::ArchivesProvider::extractArchive(firstArchive().id));
        EXPECT_TRUE(images && !images->pages.isEmpty());
        // Extracting the archive sends requests of its own; clearing the log makes the counts
        // start at zero after this call.
        server().http().clearRequestLog();
        return images ? images->pages : QStringList();
    }

    QString archiveId() const { return firstArchive().id; }

    [[nodiscard]] QString cacheFile(const QString &id, int page) const
    {
        // Follows the service's folder layout: page 3 of an id starting with "ab" lies in
        // ab/<id>/3.cache. If the layout changes, this has to change with it.
        return m_images->thumbnailFolder() + QLatin1Char('/') + id.left(2) + QLatin1Char('/') + id + QLatin1Char('/')
            + QString::number(page) + QStringLiteral(".cache");
    }

    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty, the same as an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        // A failed assertion leaves only this helper; the calling test is marked as failed but
        // goes on.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    std::shared_ptr<Ui::Services::FilesService> m_files;
    std::shared_ptr<Shared::Services::ImagesService> m_images;
};

// A well-formed archive id of one repeated hex digit.
inline QString fakeId(char digit)
{
    return QString(40, QLatin1Char(digit));
}

} // namespace Tavrel::Testing
