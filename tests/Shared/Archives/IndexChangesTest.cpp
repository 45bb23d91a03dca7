/*
 * Checks what the archives service writes to its cache and how its in-memory index changes when
 * archives are looked up or deleted. The first test puts a recording file service under the
 * archives service, loads from the server, compares the files with a fresh encoding, then loads
 * again from them. The other tests start from an index of three archives. They compare the index's
 * address before and after a call: it stays the same unless a reader holds the old index while a
 * change is made.
 */
#include "tests/Shared/Archives/ArchivesFixture.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Tavrel::Shared;
using namespace Tavrel::Shared::Services;
using namespace Tavrel::Testing;
using Tavrel::Shared::Models::Main::Archive;

namespace {

// The desktop files service, telling which files were handed over as text and which as bytes.
class RecordingFiles : public Tavrel::Ui::Services::FilesService
{
public:
    // The path is recorded before it is moved into the base call, as it could not be read
    // afterwards. The real write still happens, so the test can also look at the disk.
    QCoro::Task<> writeFile(QString path, QString text, FileMode mode) override
    {
        record(m_texts, path);
        return FilesService::writeFile(std::move(path), std::move(text), mode);
    }
    QCoro::Task<> writeFileBytes(QString path, QByteArray bytes, FileMode mode) override
    {
        record(m_bytes, path);
        return FilesService::writeFileBytes(std::move(path), std::move(bytes), mode);
    }

    [[nodiscard]] QStringList texts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_texts;
    }
    [[nodiscard]] QStringList bytes() const
    {
        QMutexLocker lock(&m_mutex);
        return m_bytes;
    }

private:
    // Keeps the file name without its directory, so results can be compared with names such as
    // indexFileName(). The lock lets writes and reads come from different threads.
    void record(QStringList &list, const QString &path)
    {
        QMutexLocker lock(&m_mutex);
        list << QFileInfo(path).fileName();
    }

    mutable QMutex m_mutex;
    QStringList m_texts;
    QStringList m_bytes;
};

using ArchivesCacheWriteTest = ArchivesFixture;

TEST_F(ArchivesCacheWriteTest, CacheFilesAreTheEncodedBytesHandedOverAsTheyAreAndReadBack)
{
    auto files = std::make_shared<RecordingFiles>();
    // Replaces the fixture's service before the load below, so the writes pass through the
    // recorder. The new service needs its clock set again to follow m_now.
    m_service = std::make_shared<ArchivesService>(files, m_storage, m_settings, m_tabs, m_api);
    m_service->setClock([this] { return m_now; });

    reload(true);

    QStringList written = files->bytes();
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (QStringList{ArchivesService::indexFileName(), ArchivesService::namespacesFileName(),
                                    ArchivesService::tagsFileName()}));
    EXPECT_FALSE(files->texts().contains(ArchivesService::indexFileName())) << "never converted to text and back";

    const std::shared_ptr<const ArchivesService::Index> fromServer = m_service->archives();
    ASSERT_EQ(fromServer->size(), serverIds().size());
    const QByteArray encoded = Json::write(*fromServer);
    const QByteArray onDisk = fileBytes(cacheFile(ArchivesService::indexFileName()));
    EXPECT_EQ(onDisk, encoded);
    // Converting to text and back gives the same bytes only if encoded is valid UTF-8, so this
    // also checks the encoding.
    EXPECT_EQ(onDisk, QString::fromUtf8(encoded).toUtf8()) << "what the text route wrote";
    EXPECT_FALSE(onDisk.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(fileBytes(cacheFile(ArchivesService::tagsFileName())), Json::write(m_service->tagStats()));
    EXPECT_EQ(fileBytes(cacheFile(ArchivesService::namespacesFileName())), Json::write(m_service->namespaces()));

    m_server->http().clearRequestLog();
    m_now += 60;
    reload();

    EXPECT_EQ(archiveListRequests(), 0) << "read back from the files";
    const std::shared_ptr<const ArchivesService::Index> fromCache = m_service->archives();
    // Equal sizes, plus each server key found in the cache, mean that both hold the same ids.
    ASSERT_EQ(fromCache->size(), fromServer->size());
    for (auto it = fromServer->cbegin(); it != fromServer->cend(); ++it) {
        ASSERT_TRUE(fromCache->contains(it.key()));
        EXPECT_EQ(recordText(fromCache->value(it.key())), recordText(it.value()));
    }
}

enum class Change { AddNew, AddExisting, DeletePresent, DeleteAbsent };

struct IndexChange
{
    const char *name;
    Change change;
    // A reader holds a snapshot of the index while it changes.
    bool snapshotHeld;
};

void PrintTo(const IndexChange &c, std::ostream *os)
{
    *os << c.name;
}

// Incremental caching, with the index grown to the server's first three archives by lookups.
class GrownIndexTest : public ArchivesFixture
{
protected:
    void SetUp() override
    {
        ArchivesFixture::SetUp();
        // An ASSERT in the base SetUp returns from that function only, so its failure has to be
        // checked here.
        if (HasFatalFailure())
            return;
        m_storage->storeObjectRoamed(QStringLiteral("UseIncrementalCaching"), true);
        reload(true);
        ids = serverIds();
        // Tests below use ids[3] as a new archive and ids[4] as an absent one, so five are needed.
        ASSERT_GE(ids.size(), 5);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(run(m_service->getOrAddArchive(ids[i])).has_value());
        ASSERT_EQ(indexIds(), ids.mid(0, 3));
    }

    QStringList ids;
};

class IndexChangesTest : public GrownIndexTest, public ::testing::WithParamInterface<IndexChange>
{
};

TEST_P(IndexChangesTest, TheIndexIsRightAndOnlyTheChangeIsMade)
{
    const IndexChange c = GetParam();
    QString id;
    bool result = false;
    QStringList expected = ids.mid(0, 3);
    switch (c.change) {
    case Change::AddNew:
        id = ids[3];
        result = true;
        expected << id;
        break;
    case Change::AddExisting:
        id = ids[0];
        result = true;
        break;
    case Change::DeletePresent:
        id = ids[1];
        result = true;
        expected.removeOne(id);
        break;
    case Change::DeleteAbsent:
        id = ids[4];
        result = false;
        break;
    }
    // For AddNew, expected holds four ids, so changes is true. For AddExisting it is still the
    // first three, so neither a signal nor a new index is expected.
    const bool changes = expected != ids.mid(0, 3);

    std::shared_ptr<const ArchivesService::Index> snapshot;
    if (c.snapshotHeld)
        snapshot = m_service->archives();
    // Only the address: holding the index would make it a snapshot.
    const ArchivesService::Index *const held = m_service->archives().get();
    // Created after SetUp, so the signals of its three lookups are not counted.
    QSignalSpy changed(m_service.get(), &ArchivesService::archivesChanged);

    if (c.change == Change::AddNew || c.change == Change::AddExisting) {
        const std::optional<Archive> archive = run(m_service->getOrAddArchive(id));
        ASSERT_EQ(archive.has_value(), result);
        EXPECT_EQ(archive->arcid, id);
    } else {
        EXPECT_EQ(run(m_service->deleteArchive(id)), result);
    }

    EXPECT_EQ(indexIds(), expected);
    EXPECT_EQ(changed.count(), changes ? 1 : 0);
    for (const QString &kept : expected)
        EXPECT_EQ(m_service->getArchive(kept)->arcid, kept);
    if (c.snapshotHeld) {
        QStringList seen = snapshot->keys();
        // Sorted to make the order of keys() irrelevant; the comparison relies on ids being in
        // ascending order.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, ids.mid(0, 3)) << "a snapshot never changes under its reader";
        // The snapshot keeps the old index alive, so a copy cannot land on the same address and
        // pass for the old one.
        EXPECT_EQ(m_service->archives().get() == held, !changes) << "a held index is changed in a copy";
    } else {
        EXPECT_EQ(m_service->archives().get(), held) << "changed in place, not copied whole";
    }
}

// GoogleTest builds test names from the lambda's result, so each name must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Changes, IndexChangesTest,
    ::testing::Values(IndexChange{"AddNew", Change::AddNew, false}, IndexChange{"AddExisting", Change::AddExisting, false},
                      IndexChange{"DeletePresent", Change::DeletePresent, false},
                      IndexChange{"DeleteAbsent", Change::DeleteAbsent, false},
                      IndexChange{"AddNewWhileHeld", Change::AddNew, true},
                      IndexChange{"DeletePresentWhileHeld", Change::DeletePresent, true}),
    [](const ::testing::TestParamInfo<IndexChange> &param) { return std::string(param.param.name); });

TEST_F(GrownIndexTest, TwoLookupsOfOneNewIdAtOnceAddItOnce)
{
    const ArchivesService::Index *const held = m_service->archives().get();
    QSignalSpy changed(m_service.get(), &ArchivesService::archivesChanged);

    // Both miss the index before either answer is back.
    QCoro::Task<std::optional<Archive>> first = m_service->getOrAddArchive(ids[3]);
    QCoro::Task<std::optional<Archive>> second = m_service->getOrAddArchive(ids[3]);
    // The tasks can only be moved, and both were created before either is run to its end.
    const std::optional<Archive> a = run(std::move(first));
    const std::optional<Archive> b = run(std::move(second));

    ASSERT_TRUE(a.has_value());
    ASSERT_TRUE(b.has_value());
    // Two requests prove that both lookups missed the index; with one, the case of a second add
    // would not be reached.
    EXPECT_EQ(requestsTo("GET", QStringLiteral("/api/archives/") + ids[3] + QStringLiteral("/metadata")), 2);
    EXPECT_EQ(indexIds(), ids.mid(0, 4));
    EXPECT_EQ(changed.count(), 1) << "the second record finds the id there";
    EXPECT_EQ(m_service->archives().get(), held);
}

} // namespace
