/*
 * Checks the members that views bind to by name on records such as Archive, ServerInfo and
 * ArchiveTagsGroup. Each record is wrapped in a QVariant, and its members are found, read and
 * written through the meta-object of the variant's type, so a renamed or retyped property fails
 * here. A table of rows drives one parameterized test for the plain members. The separate tests
 * cover what a row can't express: writes seen from C++, version parsing, and nested lists of tags.
 */
#include "Shared/Models/BookmarkedArchive.h"
#include "Shared/Models/Main/Archive.h"
#include "Shared/Models/Main/ArchiveTagsGroup.h"
#include "Shared/Models/Main/ArchiveTagsGroupTag.h"
#include "Shared/Models/Main/Category.h"
#include "Shared/Models/Main/ServerInfo.h"
#include "Shared/Models/UpdateChangelog.h"
#include "Shared/Models/Version.h"
#include "Shared/ViewModels/ReaderImageSet.h"

#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QVariant>

#include <functional>

namespace Tavrel::Testing {
namespace {

using Shared::Models::BookmarkedArchive;
using Shared::Models::UpdateChangelog;
using Shared::Models::Version;
using Shared::Models::Main::Archive;
using Shared::Models::Main::ArchiveTagsGroup;
using Shared::Models::Main::ArchiveTagsGroupTag;
using Shared::Models::Main::Category;
using Shared::Models::Main::ServerInfo;
using Shared::ViewModels::ReaderImageSet;

// A view gets a record as a QVariant and finds its members through the meta-object that the variant's type
// carries: these helpers take that same way, nothing else.
QMetaProperty boundProperty(const QVariant &record, const char *name)
{
    // Null when the variant is empty or its type has no meta-object. The caller then gets an
    // invalid property, just as for an unknown name.
    const QMetaObject *meta = record.metaType().metaObject();
    if (!meta)
        return {};
    // An unknown name gives index -1, for which property() returns an invalid QMetaProperty.
    // Callers check isValid() before they use it.
    return meta->property(meta->indexOfProperty(name));
}

QVariant readBound(const QVariant &record, const char *name)
{
    const QMetaProperty property = boundProperty(record, name);
    // A gadget is read through a pointer to its storage, here the one inside the variant, so the
    // property must belong to the variant's own type. An unknown name reads as an invalid
    // QVariant.
    return property.isValid() ? property.readOnGadget(record.constData()) : QVariant();
}

Archive taggedArchive()
{
    Archive archive;
    archive.arcid = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    archive.title = QStringLiteral("Sunset & Sea");
    archive.filename = QStringLiteral("sunset.cbz");
    archive.extension = QStringLiteral("cbz");
    archive.summary = QStringLiteral("Two friends at the shore.");
    // More than 32 bits can hold, so a property that narrows the size would show up.
    archive.size = 5'000'000'000LL;
    archive.lastreadtime = 1'700'000'000;
    archive.tags = QStringLiteral("artist:Alice, plain, parody:Bob, artist:Carol");
    // The clean tags and groups read by the tests exist only after this parse. The two artist tags
    // stand apart in the text, so grouping has to bring them together.
    archive.updateTags();
    return archive;
}

ServerInfo serverInfo()
{
    ServerInfo info;
    info.name = QStringLiteral("Shelf");
    info.motd = QStringLiteral("Hello");
    info.version = Version(0, 9, 81);
    info.version_name = QStringLiteral("Unreal Engine");
    info.version_desc = QStringLiteral("Some description");
    info.server_resizes_images = true;
    info.has_password = true;
    info.nofun_mode = false;
    info.debug_mode = true;
    return info;
}

// One row of the table: a label for the record, a way to make it, the property's name, the value
// it must read as, and the value to write, if it can be written.
struct BoundMember
{
    const char *record;
    // A function and not a finished record, so that each call gives a fresh one. The test makes a
    // second record to show that a write to the first did not reach it.
    std::function<QVariant()> make;
    const char *property;
    QVariant expected;
    // Invalid for a member the views only read.
    QVariant written = {};
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BoundMember. A failing row then prints as "Archive.title" and not as raw bytes.
void PrintTo(const BoundMember &row, std::ostream *out)
{
    *out << row.record << "." << row.property;
}

QVariant archiveRecord()
{
    return QVariant::fromValue(taggedArchive());
}
QVariant serverRecord()
{
    return QVariant::fromValue(serverInfo());
}

// The type of an expected value matters as much as the value, hence the explicit qint64 for the
// size. A row that ends after the expected value declares the property read-only. QString() as the
// last value is still a valid QVariant holding an empty text, so such a row counts as writable.
const BoundMember boundMembers[] = {
    {"ServerInfo", serverRecord, "name", QStringLiteral("Shelf"), QStringLiteral("Other")},
    {"ServerInfo", serverRecord, "motd", QStringLiteral("Hello"), QStringLiteral("Bye")},
    {"ServerInfo", serverRecord, "version", QStringLiteral("0.9.81"), QStringLiteral("1.2.3.4")},
    {"ServerInfo", serverRecord, "version_name", QStringLiteral("Unreal Engine"), QStringLiteral("Next")},
    {"ServerInfo", serverRecord, "version_desc", QStringLiteral("Some description"), QString()},
    {"ServerInfo", serverRecord, "server_resizes_images", true, false},
    {"ServerInfo", serverRecord, "has_password", true, false},
    {"ServerInfo", serverRecord, "nofun_mode", false, true},
    {"ServerInfo", serverRecord, "debug_mode", true, false},
    {"Archive", archiveRecord, "title", QStringLiteral("Sunset & Sea"), QStringLiteral("Dawn")},
    {"Archive", archiveRecord, "filename", QStringLiteral("sunset.cbz"), QStringLiteral("dawn.zip")},
    {"Archive", archiveRecord, "extension", QStringLiteral("cbz"), QStringLiteral("zip")},
    {"Archive", archiveRecord, "summary", QStringLiteral("Two friends at the shore."), QString()},
    {"Archive", archiveRecord, "size", QVariant::fromValue<qint64>(5'000'000'000LL), QVariant::fromValue<qint64>(1)},
    {"Archive", archiveRecord, "tagsClean", QStringLiteral("Alice, plain, Bob, Carol")},
    {"UpdateChangelog",
     [] { return QVariant::fromValue(UpdateChangelog{QStringLiteral("v1.0"), QStringLiteral("# Notes")}); }, "name",
     QStringLiteral("v1.0"), QStringLiteral("v2.0")},
    {"UpdateChangelog",
     [] { return QVariant::fromValue(UpdateChangelog{QStringLiteral("v1.0"), QStringLiteral("# Notes")}); },
     "content", QStringLiteral("# Notes"), QStringLiteral("* more")},
    {"Category",
     [] {
         Category category;
         category.name = QStringLiteral("Favourites");
         return QVariant::fromValue(category);
     },
     "name", QStringLiteral("Favourites"), QStringLiteral("Later")},
    {"ReaderImageSet",
     [] {
         ReaderImageSet set;
         set.height = 1234.5;
         return QVariant::fromValue(set);
     },
     "height", 1234.5, 10.0},
    {"ArchiveTagsGroup",
     [] {
         // The property is called "namespace", a C++ keyword that no member can have as its name,
         // so the field behind it is tagNamespace.
         ArchiveTagsGroup group;
         group.tagNamespace = QStringLiteral("artist");
         return QVariant::fromValue(group);
     },
     "namespace", QStringLiteral("artist"), QStringLiteral("parody")},
    {"ArchiveTagsGroupTag",
     [] { return QVariant::fromValue(ArchiveTagsGroupTag{QStringLiteral("artist:Alice"), QStringLiteral("Alice"), {}}); },
     "fullTag", QStringLiteral("artist:Alice"), QStringLiteral("artist:Bob")},
    {"ArchiveTagsGroupTag",
     [] { return QVariant::fromValue(ArchiveTagsGroupTag{QStringLiteral("artist:Alice"), QStringLiteral("Alice"), {}}); },
     "tag", QStringLiteral("Alice"), QStringLiteral("Bob")},
    // Pages of bookmarks count from 0; people count from 1.
    {"FirstPageBookmark", [] { return QVariant::fromValue(BookmarkedArchive(QStringLiteral("a"), 0, 0)); },
     "bookmarkProgressDisplay", 1},
    {"MidwayBookmark", [] { return QVariant::fromValue(BookmarkedArchive(QStringLiteral("a"), 41, 50)); },
     "bookmarkProgressDisplay", 42},
};

class BoundRecordMember : public ::testing::TestWithParam<BoundMember>
{
};

TEST_P(BoundRecordMember, ReadsAndWritesThroughTheMetaObjectAsAViewDoes)
{
    const BoundMember &row = GetParam();
    QVariant record = row.make();
    const QMetaProperty property = boundProperty(record, row.property);
    // Stops before an invalid property is used below. A misspelt or removed member ends here.
    ASSERT_TRUE(property.isValid()) << "no bindable member " << row.property;
    EXPECT_STREQ(property.name(), row.property);

    const QVariant read = property.readOnGadget(record.constData());
    // Types are compared separately because QVariant equality converts between numeric types: an
    // int 1 equals a double 1.0, and the next check alone would let a changed type pass.
    EXPECT_EQ(read.metaType(), row.expected.metaType()) << read.metaType().name();
    EXPECT_EQ(read, row.expected) << read.toString().toStdString();

    // Works both ways: a property that gains a setter fails until its row gets a value to write,
    // and one that loses its setter fails while the row still has one.
    EXPECT_EQ(property.isWritable(), row.written.isValid());
    if (!row.written.isValid())
        return;
    // A record is a value: a write lands in this copy only and announces nothing.
    EXPECT_FALSE(property.hasNotifySignal());
    ASSERT_TRUE(property.writeOnGadget(record.data(), row.written));
    EXPECT_EQ(property.readOnGadget(record.constData()), row.written);
    // Made anew, the record still reads as the expected value, so the write changed no state
    // shared between records.
    EXPECT_EQ(readBound(row.make(), row.property), row.expected);
}

// The names come out as "Archive_title". They must be unique and hold just letters, digits and
// underscores, which is why the two bookmark rows, alike in type and property, carry different
// labels.
INSTANTIATE_TEST_SUITE_P(, BoundRecordMember, ::testing::ValuesIn(boundMembers), [](const auto &row) {
    return std::string(row.param.record) + "_" + row.param.property;
});

TEST(BoundRecords, WritesReachThePlainMembersTheRestOfTheProgramReads)
{
    QVariant archive = archiveRecord();
    ASSERT_TRUE(boundProperty(archive, "title").writeOnGadget(archive.data(), QStringLiteral("Dawn")));
    ASSERT_TRUE(boundProperty(archive, "size").writeOnGadget(archive.data(), QVariant::fromValue<qint64>(7)));
    // Takes the record back out of the variant as a C++ value, so the checks below look at the
    // fields and not at the properties.
    const Archive written = archive.value<Archive>();
    EXPECT_EQ(written.title, QStringLiteral("Dawn"));
    EXPECT_EQ(written.size, 7);
    // The identity and the tags stay as they were.
    EXPECT_EQ(written.arcid, taggedArchive().arcid);
    EXPECT_EQ(written.tagsClean(), taggedArchive().tagsClean());

    // The date text follows the local settings of the run, so it is compared with the record's own.
    const QMetaProperty lastRead = boundProperty(archive, "lastReadTimeString");
    ASSERT_TRUE(lastRead.isValid());
    EXPECT_FALSE(lastRead.isWritable());
    // lastReadTimeString can be bound for reading but has no setter; its text follows from
    // lastreadtime.
    EXPECT_EQ(lastRead.readOnGadget(archive.constData()).toString(), taggedArchive().lastReadTimeString());
    EXPECT_FALSE(taggedArchive().lastReadTimeString().isEmpty());

    QVariant group = QVariant::fromValue(ArchiveTagsGroup{});
    ASSERT_TRUE(boundProperty(group, "namespace").writeOnGadget(group.data(), QStringLiteral("parody")));
    EXPECT_EQ(group.value<ArchiveTagsGroup>().tagNamespace, QStringLiteral("parody"));
}

TEST(BoundRecords, TheServersVersionIsTextReadLikeTheServersOwn)
{
    struct Case
    {
        QString written;
        std::optional<Version> stored;
        QString read;
    };
    // A leading "v" and a suffix such as "-beta" are dropped. One number alone is not a version,
    // and neither are six. A version keeps the count of its parts, so "1.2" does not read back as
    // "1.2.0".
    const Case cases[] = {
        {QStringLiteral("0.9.81-beta"), Version(0, 9, 81), QStringLiteral("0.9.81")},
        {QStringLiteral("v1.2"), Version(1, 2), QStringLiteral("1.2")},
        {QStringLiteral("1.2.3.4"), Version(1, 2, 3, 4), QStringLiteral("1.2.3.4")},
        // Nothing that is a version: none, never 0.0.
        {QString(), std::nullopt, QString()},
        {QStringLiteral("beta"), std::nullopt, QString()},
        {QStringLiteral("1"), std::nullopt, QString()},
        {QStringLiteral("1.2.3.4.5.6"), std::nullopt, QString()},
    };
    for (const Case &c : cases) {
        QVariant info = serverRecord();
        // The write succeeds even for text that is no version. The record starts with 0.9.81, so
        // finding none afterwards shows that the old version was cleared, not kept.
        ASSERT_TRUE(boundProperty(info, "version").writeOnGadget(info.data(), c.written));
        EXPECT_EQ(info.value<ServerInfo>().version, c.stored) << c.written.toStdString();
        EXPECT_EQ(readBound(info, "version").toString(), c.read) << c.written.toStdString();
    }
    // A ServerInfo that was never given a version reads as an empty text too.
    EXPECT_EQ(readBound(QVariant::fromValue(ServerInfo()), "version").toString(), QString());
}

TEST(BoundRecords, TagGroupsIterateAsListsOfRecordsInTheArchivesOrder)
{
    const Archive archive = taggedArchive();
    const QVariant groups = readBound(QVariant::fromValue(archive), "tagsGroups");
    // The list must be a QVariantList, not a list of the C++ record type, so that it can be walked
    // without knowing that type.
    ASSERT_EQ(groups.metaType(), QMetaType::fromType<QVariantList>());

    // What the tag lists show, walked only through the records' meta-objects.
    QList<QPair<QString, QList<QPair<QString, QString>>>> shown;
    for (const QVariant &group : groups.toList()) {
        // Each element must carry its own meta-object, or the lookups by name below would find
        // nothing.
        ASSERT_NE(group.metaType().metaObject(), nullptr) << group.metaType().name();
        QList<QPair<QString, QString>> tags;
        const QVariant tagList = readBound(group, "tags");
        ASSERT_EQ(tagList.metaType(), QMetaType::fromType<QVariantList>());
        for (const QVariant &tag : tagList.toList())
            tags.append({readBound(tag, "fullTag").toString(), readBound(tag, "tag").toString()});
        shown.append({readBound(group, "namespace").toString(), tags});
    }
    using Tags = QList<QPair<QString, QString>>;
    // Alice and Carol share one group in the order of the text, although two other tags stand
    // between or beside them. The bare tag "plain" comes last, under "other".
    const QList<QPair<QString, Tags>> expected{
        {QStringLiteral("artist"),
         Tags{{QStringLiteral("artist:Alice"), QStringLiteral("Alice")},
              {QStringLiteral("artist:Carol"), QStringLiteral("Carol")}}},
        {QStringLiteral("parody"), Tags{{QStringLiteral("parody:Bob"), QStringLiteral("Bob")}}},
        {QStringLiteral("other"), Tags{{QStringLiteral("plain"), QStringLiteral("plain")}}},
    };
    EXPECT_EQ(shown, expected);
    // Without tags the result is an empty list.
    EXPECT_TRUE(readBound(QVariant::fromValue(Archive{}), "tagsGroups").toList().isEmpty());
}

TEST(BoundRecords, AWrittenTagListKeepsOnlyTags)
{
    const ArchiveTagsGroupTag alice{QStringLiteral("artist:Alice"), QStringLiteral("Alice"), QStringLiteral("artist")};
    const ArchiveTagsGroupTag carol{QStringLiteral("artist:Carol"), QStringLiteral("Carol"), QStringLiteral("artist")};
    QVariant group = QVariant::fromValue(ArchiveTagsGroup{QStringLiteral("artist"), {alice}});
    const QMetaProperty tags = boundProperty(group, "tags");
    ASSERT_TRUE(tags.isWritable());

    // Two tags mixed with a plain text and an invalid variant, and in the reverse of the order
    // wanted by name.
    const QVariantList written{QVariant::fromValue(carol), QStringLiteral("artist:Nobody"), QVariant(),
                               QVariant::fromValue(alice)};
    // The write reports success although two elements are no tags. Those are dropped, the rest
    // keep the order given, and the earlier list is replaced and not added to: {alice} becomes
    // {carol, alice}.
    ASSERT_TRUE(tags.writeOnGadget(group.data(), written));
    EXPECT_EQ(group.value<ArchiveTagsGroup>().tags, (QList<ArchiveTagsGroupTag>{carol, alice}));
    EXPECT_EQ(tags.readOnGadget(group.constData()).toList().size(), 2);
}

} // namespace
} // namespace Tavrel::Testing
