/*
 * Checks that a generated library is repeatable, well formed and consistent under changes, whether
 * its records are held in memory or made on demand. The tests build libraries from a seed and a
 * count, then compare them through a fingerprint of their records or through what lookups,
 * searches and statistics return. Snapshots are the common way in: each is a fixed view, and later
 * changes show only in a new one. Changes go through the library's update, add and remove calls,
 * which take callbacks or whole records and keep categories and tankoubons in step.
 */
#include "tools/FakeServer/FakeJson.h"
#include "tools/FakeServer/FakeLibrary.h"
#include "tools/FakeServer/FakeSearch.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

using namespace Tavrel::Tools;

namespace {

FakeLibrary::Options options(quint64 seed, int count)
{
    FakeLibrary::Options o;
    o.seed = seed;
    o.archives = count;
    return o;
}

// Turns the records into lines of text so that two libraries can be compared in order and a
// mismatch prints readably. It covers only the fields listed here: a difference in, say, the table
// of contents or the file size goes unnoticed.
QStringList fingerprint(const FakeLibrary &library)
{
    QStringList lines;
    const FakeLibrary::Snapshot s = library.snapshot();
    for (const FakeArchive &a : s.archives) {
        // A missing summary is written as a marker, so that it does not compare equal to an empty
        // one.
        lines << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                     .arg(a.id, a.title, a.tags, a.summary.value_or(QStringLiteral("<null>")), a.extension)
                     .arg(a.pageCount)
                     .arg(a.progress)
                     .arg(a.pageSeed);
    }
    for (const FakeCategory &c : s.categories)
        lines << c.id + c.name + c.search + c.archives.join(QLatin1Char(','));
    for (const FakeTankoubon &t : s.tankoubons)
        lines << t.id + t.name + t.archives.join(QLatin1Char(','));
    lines << s.bookmarkLink;
    return lines;
}

} // namespace

TEST(FakeLibraryTest, SameSeedGivesSameLibraryAndArchivesDoNotDependOnCount)
{
    const FakeLibrary a(options(7, 60));
    const FakeLibrary b(options(7, 60));
    EXPECT_EQ(fingerprint(a), fingerprint(b));

    // A neighbouring seed must change even the first id, or the equality above would prove nothing
    // about the seed.
    const FakeLibrary other(options(8, 60));
    EXPECT_NE(a.archives().first().id, other.archives().first().id);

    // Archive i of a seed stays the same when the library is larger.
    const FakeLibrary small(options(7, 10));
    const QList<FakeArchive> big = a.archives();
    const QList<FakeArchive> few = small.archives();
    ASSERT_EQ(few.size(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(few[i].id, big[i].id);
        EXPECT_EQ(few[i].title, big[i].title);
        EXPECT_EQ(few[i].tags, big[i].tags);
    }
    // The id follows from the seed and the position alone, so it can be worked out without
    // building a library.
    EXPECT_EQ(big.first().id, FakeLibrary::archiveIdFor(7, 0));
}

TEST(FakeLibraryTest, GeneratedRecordsHaveTheServersForms)
{
    const FakeLibrary library(options(1, 200));
    const FakeLibrary::Snapshot s = library.snapshot();
    ASSERT_EQ(s.archives.size(), 200);

    QSet<QString> ids;
    QSet<QString> namespaces;
    int untagged = 0, nullSummaries = 0, withToc = 0, unread = 0, newOnes = 0, missingThumbs = 0, stars = 0;
    bool nonAscii = false;
    for (const FakeArchive &a : s.archives) {
        SCOPED_TRACE(a.id.toStdString());
        EXPECT_TRUE(FakeLibrary::isArchiveId(a.id));
        EXPECT_EQ(a.id, a.id.toLower());
        ids.insert(a.id);
        EXPECT_TRUE(a.extension == QLatin1String("zip") || a.extension == QLatin1String("cbz"));
        EXPECT_TRUE(a.filename.endsWith(QLatin1Char('.') + a.extension));
        EXPECT_GE(a.pageCount, 1);
        EXPECT_GE(a.progress, 0);
        EXPECT_LE(a.progress, a.pageCount);
        // Both sides must agree: an unread archive has no reading time, and one with progress must
        // have one.
        EXPECT_EQ(a.progress == 0, a.lastReadTime == 0);
        EXPECT_GT(a.size, 0);
        for (const FakeTocEntry &entry : a.toc) {
            // Table of contents entries count pages from 1, so the last page is equal to pageCount
            // and 0 is invalid.
            EXPECT_GE(entry.page, 1);
            EXPECT_LE(entry.page, a.pageCount);
        }
        for (const QString &piece : a.tags.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
            const qsizetype colon = piece.indexOf(QLatin1Char(':'));
            // A tag without a colon is filed under the empty namespace, which the list further
            // down expects to find too. For "artist:x" the colon is at 6 and the name is "artist".
            namespaces.insert(colon > 0 ? piece.left(colon) : QString());
            if (piece.startsWith(QLatin1String("rating:"))) {
                ++stars;
                // Skips the seven characters of "rating:" and looks for at least one star, as
                // ratings are written in stars and not as a number.
                EXPECT_TRUE(piece.mid(7).count(QChar(0x2B50)) >= 1);
            }
        }
        untagged += FakeSearch::isUntagged(a) ? 1 : 0;
        nullSummaries += a.summary ? 0 : 1;
        withToc += a.toc.isEmpty() ? 0 : 1;
        unread += a.progress == 0 ? 1 : 0;
        newOnes += a.isNew ? 1 : 0;
        missingThumbs += a.thumbnailReady ? 0 : 1;
        // The two encodings give the same bytes only for pure ASCII: a character above it takes at
        // least two bytes in UTF-8 and one in Latin-1. One such title is enough.
        nonAscii = nonAscii || a.title.toLatin1() != a.title.toUtf8();
    }
    EXPECT_EQ(ids.size(), 200);
    for (const char *ns : {"artist", "parody", "group", "date_added", "source", "rating", ""})
        EXPECT_TRUE(namespaces.contains(QString::fromLatin1(ns))) << ns;
    // Each kind appears, so clients meet them all in one library.
    EXPECT_GT(untagged, 0);
    EXPECT_GT(nullSummaries, 0);
    EXPECT_GT(withToc, 0);
    EXPECT_GT(unread, 0);
    EXPECT_GT(newOnes, 0);
    EXPECT_GT(missingThumbs, 0);
    EXPECT_GT(stars, 0);
    EXPECT_TRUE(nonAscii);

    int dynamic = 0, pinned = 0;
    for (const FakeCategory &c : s.categories) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_TRUE(FakeLibrary::isCategoryId(c.id));
        if (!c.search.isEmpty()) {
            ++dynamic;
            // A category is either a stored search or a list of archives, so one with a search
            // must not list any.
            EXPECT_TRUE(c.archives.isEmpty());
        }
        pinned += c.pinned ? 1 : 0;
        for (const QString &id : c.archives)
            EXPECT_TRUE(ids.contains(id));
    }
    EXPECT_GE(dynamic, 1);
    EXPECT_GE(pinned, 1);
    const auto link = library.category(s.bookmarkLink);
    ASSERT_TRUE(link.has_value());
    // The bookmark link has to name an existing category with a fixed list, since archives can't
    // be added to a search.
    EXPECT_TRUE(link->search.isEmpty());

    ASSERT_FALSE(s.tankoubons.isEmpty());
    // Collects members across all tankoubons, because an archive may belong to one at most.
    QSet<QString> inTanks;
    for (const FakeTankoubon &t : s.tankoubons) {
        EXPECT_TRUE(FakeLibrary::isTankoubonId(t.id));
        EXPECT_GE(t.archives.size(), 2);
        for (const QString &id : t.archives) {
            EXPECT_TRUE(ids.contains(id));
            EXPECT_FALSE(inTanks.contains(id)) << "archive in two tankoubons";
            inTanks.insert(id);
        }
    }
    EXPECT_FALSE(library.plugins().isEmpty());
}

// Most of a manga library is Japanese: a share of the archives has a Japanese title and, when tagged at all,
// a rating of stars first, tags and an artist in Japanese, and the language. The archives of other titles stay
// as they were.
TEST(FakeLibraryTest, JapaneseArchivesCarryJapaneseTagsARatingAndTheirLanguage)
{
    const FakeLibrary library(options(1, 200));
    // Matches hiragana and katakana as well as the common Chinese characters, so a title written
    // in kanji alone also counts as Japanese.
    const QRegularExpression kana(QStringLiteral("[\\x{3040}-\\x{30ff}\\x{4e00}-\\x{9fff}]"));
    int japanese = 0, tagged = 0;
    for (const FakeArchive &a : library.archives()) {
        SCOPED_TRACE(a.title.toStdString());
        const bool japaneseTitle = kana.match(a.title).hasMatch();
        const QStringList tags = a.tags.split(QStringLiteral(", "), Qt::SkipEmptyParts);
        // Checked in both directions: the language tag must be there for a Japanese title with
        // further tags, and must be absent for any other title and for an archive with a single
        // tag or none.
        EXPECT_EQ(tags.contains(QStringLiteral("language:japanese")), japaneseTitle && tags.size() > 1);
        japanese += japaneseTitle ? 1 : 0;
        if (!japaneseTitle || !tags.contains(QStringLiteral("language:japanese")))
            continue;
        ++tagged;
        ASSERT_GE(tags.size(), 4);
        // The order matters here: the rating comes first and a Japanese tag directly after it. The
        // count below makes sure that this rating is the only one.
        EXPECT_TRUE(tags.first().startsWith(QStringLiteral("rating:") + QChar(0x2B50))) << tags.first().toStdString();
        EXPECT_TRUE(kana.match(tags.at(1)).hasMatch()) << tags.at(1).toStdString();
        EXPECT_EQ(std::count_if(tags.begin(), tags.end(),
                                [](const QString &tag) { return tag.startsWith(QLatin1String("rating:")); }),
                  1);
        EXPECT_TRUE(std::any_of(tags.begin(), tags.end(), [&kana](const QString &tag) {
            return tag.startsWith(QLatin1String("artist:")) && kana.match(tag).hasMatch();
        }));
    }
    EXPECT_GT(japanese, 10);
    EXPECT_GT(tagged, 5);
}

TEST(FakeLibraryTest, ChangesKeepIdsAndReachCategoriesAndTankoubons)
{
    FakeLibrary library(options(3, 40));
    const FakeTankoubon tank = library.tankoubons().first();
    const QString member = tank.archives.first();
    const QString category = library.categories().first().id;
    // The member is put into a category first, so that its removal later has something to clean up
    // there as well as in the tankoubon. The revision is read only after this change.
    library.updateCategory(category, [&member](FakeCategory &c) { c.archives << member; });

    const quint64 before = library.revision();
    EXPECT_TRUE(library.updateArchive(member, [](FakeArchive &a) {
        a.title = QStringLiteral("Renamed");
        // The new id set in the callback must be discarded while the title is kept. Categories and
        // tankoubons refer to archives by id, so a changed one would leave them pointing nowhere.
        a.id = QStringLiteral("moved");
    }));
    EXPECT_GT(library.revision(), before);
    ASSERT_TRUE(library.archive(member).has_value());
    EXPECT_EQ(library.archive(member)->title, QStringLiteral("Renamed"));
    // An unknown id is reported by the return value and creates nothing.
    EXPECT_FALSE(library.updateArchive(QStringLiteral("0000000000000000000000000000000000000000"), [](FakeArchive &) {}));

    EXPECT_TRUE(library.removeArchive(member));
    EXPECT_FALSE(library.archive(member).has_value());
    EXPECT_FALSE(library.category(category)->archives.contains(member));
    EXPECT_FALSE(library.tankoubon(tank.id)->archives.contains(member));
    EXPECT_EQ(library.archives().size(), 39);

    // The id is left empty and the library assigns one. The second category checks that two ids
    // made in a row differ.
    const QString created = library.addCategory(FakeCategory{{}, QStringLiteral("New"), {}, false, {}});
    EXPECT_TRUE(FakeLibrary::isCategoryId(created));
    const QString second = library.addCategory(FakeCategory{{}, QStringLiteral("Newer"), {}, false, {}});
    EXPECT_NE(created, second);
    library.setBookmarkLink(created);
    EXPECT_TRUE(library.removeCategory(created));
    // Removing the linked category must clear the link too, or it would name a category that is
    // gone.
    EXPECT_TRUE(library.bookmarkLink().isEmpty());
}

TEST(FakeLibraryTest, ConcurrentChangesAreNotLost)
{
    FakeLibrary library(options(5, 8));
    const QList<FakeArchive> archives = library.archives();
    // Starts all archives from zero, so that the final value equals the number of increments.
    library.updateAllArchives([](FakeArchive &a) { a.progress = 0; });
    std::vector<std::thread> threads;
    // Four threads with 250 rounds each add 1000 to each archive. If two updates could read the
    // same old value, one increment would be lost and the sum would fall short. The snapshots mix
    // full reads in between the writes.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&library, &archives] {
            for (int i = 0; i < 250; ++i) {
                for (const FakeArchive &a : archives)
                    library.updateArchive(a.id, [](FakeArchive &x) { ++x.progress; });
                (void)library.snapshot();
            }
        });
    }
    // The threads use the library and the list by reference, so they must end before the results
    // are read and before either goes out of scope.
    for (auto &thread : threads)
        thread.join();
    for (const FakeArchive &a : library.archives())
        EXPECT_EQ(a.progress, 1000);
}

TEST(FakeLibraryTest, AVocabularyAddsItsTagsBehindTheArchivesOwnAndLeavesEverythingElse)
{
    FakeLibrary::Options large = options(5, 400);
    large.tagVocabulary = 100000;
    const QList<FakeArchive> plain = FakeLibrary(options(5, 400)).archives();
    const QList<FakeArchive> tagged = FakeLibrary(large).archives();
    ASSERT_EQ(plain.size(), tagged.size());

    QHash<QString, int> weights;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(plain[i].title, tagged[i].title);
        // An equal page seed and title show that drawing the extra tags does not shift the other
        // choices made for an archive.
        EXPECT_EQ(plain[i].pageSeed, tagged[i].pageSeed);
        const QStringList own = plain[i].tags.split(QStringLiteral(", "), Qt::SkipEmptyParts);
        const QStringList all = tagged[i].tags.split(QStringLiteral(", "), Qt::SkipEmptyParts);
        // Untagged archives stay untagged: the untagged filter must still find them.
        if (own.isEmpty() || (own.size() == 1 && own[0].startsWith(QLatin1String("date_added:")))) {
            // An archive with nothing but a date counts as untagged, so it must come out exactly
            // as without the vocabulary.
            EXPECT_EQ(own, all) << i;
            continue;
        }
        // A tagged archive gains 17 to 23 tags: one with 5 of its own ends up with 22 to 28.
        ASSERT_GE(all.size(), own.size() + 17) << i;
        ASSERT_LE(all.size(), own.size() + 23) << i;
        EXPECT_EQ(all.mid(0, own.size()), own) << i;
        const QStringList extra = all.mid(own.size());
        // No tag may be added twice to one archive. The counts below therefore say how many
        // archives carry a tag.
        EXPECT_EQ(QSet<QString>(extra.cbegin(), extra.cend()).size(), extra.size()) << i;
        for (const QString &tag : extra)
            ++weights[tag];
    }
    // A few tags are common, most are rare: the shape tag statistics have in a real library.
    int common = 0;
    int rare = 0;
    for (const int weight : std::as_const(weights)) {
        common += weight >= 20 ? 1 : 0;
        rare += weight == 1 ? 1 : 0;
    }
    EXPECT_GT(common, 0);
    EXPECT_GT(rare, weights.size() / 2);
}

TEST(FakeLibraryTest, VocabularyTagsAreUniqueAndNamespaced)
{
    QSet<QString> seen;
    int bare = 0;
    for (int i = 0; i < 100000; ++i) {
        const QString tag = FakeLibrary::vocabularyTag(i);
        ASSERT_FALSE(tag.isEmpty());
        // Tags are stored as one string separated by commas, so a comma inside a tag would split
        // it in two.
        ASSERT_FALSE(tag.contains(QLatin1Char(','))) << tag.toStdString();
        seen.insert(tag);
        bare += tag.contains(QLatin1Char(':')) ? 0 : 1;
    }
    EXPECT_EQ(seen.size(), 100000);
    EXPECT_GT(bare, 0);
    // Some tags have no namespace, but they must stay below a quarter, here 25000 of 100000.
    EXPECT_LT(bare, 100000 / 4);
}

namespace {

// What a client sees of a library: every record as the server sends it, the search results and the statistics.
struct Seen
{
    QByteArray dump;
    QList<QByteArray> lookups;
    QList<QStringList> searches;
    QList<std::pair<QString, int>> tags;
    qint64 pagesRead = 0;

    // The generated comparison covers all members, so a field added to this struct is compared
    // without further work.
    friend bool operator==(const Seen &, const Seen &) = default;
};

// Gathers the view through several paths, since a library made on demand could agree in one and
// differ in another: the full dump, lookups by id, searches, tag weights and pages read. The
// library needs at least one archive and one category.
Seen seen(const FakeLibrary &library)
{
    Seen s;
    const FakeLibrary::Snapshot snapshot = library.snapshot();
    s.dump = QJsonDocument(FakeJson::archives(snapshot.archives)).toJson(QJsonDocument::Compact);
    // Looks up the first, the middle and the last archive, so positions 0, 45 and 89 of 90. An id
    // that isn't found becomes an empty entry, which then shows up as a difference.
    for (const qsizetype i : {qsizetype(0), snapshot.archives.size() / 2, snapshot.archives.size() - 1}) {
        const std::optional<FakeArchive> found = library.archive(snapshot.archives.idAt(i));
        s.lookups << (found ? QJsonDocument(FakeJson::archive(*found)).toJson(QJsonDocument::Compact) : QByteArray());
    }
    // The first query keeps its defaults and the others each vary a few settings: filters,
    // sorting, direction, start, category, new ones only and grouping. Results are compared
    // between libraries, not with fixed values.
    std::vector<FakeSearch::Query> queries(6);
    queries[1].filter = QStringLiteral("artist:");
    queries[1].sortBy = QStringLiteral("lastread");
    queries[2].filter = QStringLiteral("parody:, -english");
    queries[2].descending = true;
    queries[2].start = 3;
    queries[3].category = snapshot.categories.first().id;
    queries[3].groupByTanks = false;
    queries[4].newOnly = true;
    queries[4].sortBy = QStringLiteral("artist");
    queries[5].start = -1;
    for (const FakeSearch::Query &query : queries) {
        const FakeSearch::Result result = FakeSearch::run(snapshot, query, 7);
        // The two counts go in front of the items, so a wrong total is noticed even when the
        // listed archives agree.
        QStringList ids{QString::number(result.filtered), QString::number(result.total)};
        for (const FakeArchive &item : result.items)
            ids << item.id + QLatin1Char('|') + item.title;
        s.searches << ids;
    }
    s.tags = library.tagWeights();
    s.pagesRead = library.pagesRead();
    return s;
}

} // namespace

TEST(FakeLibraryTest, ALibraryMadeOnDemandIsTheHeldOneThroughChanges)
{
    FakeLibrary::Options o = options(5, 90);
    o.tagVocabulary = 300;
    FakeLibrary held(o);
    // Set only after the first library was built, so the two share the seed, the count and the
    // vocabulary and differ in this option alone.
    o.onDemand = true;
    FakeLibrary onDemand(o);
    ASSERT_FALSE(held.snapshot().archives.isOnDemand());
    ASSERT_TRUE(onDemand.snapshot().archives.isOnDemand());

    // The ids and the record are taken before any step runs, so both libraries receive exactly the
    // same changes.
    const QString changed = held.archives().at(4).id;
    const QString removed = held.archives().at(11).id;
    FakeArchive added = held.archives().at(0);
    added.id = QString(40, QLatin1Char('e'));
    added.title = QStringLiteral("Added Later");
    const auto both = [&](const std::function<void(FakeLibrary &)> &change) {
        change(held);
        change(onDemand);
    };
    struct Step
    {
        const char *name;
        std::function<void(FakeLibrary &)> change;
        // Whether the records are still made on demand afterwards.
        bool stillOnDemand;
    };
    // The steps build on one another and their order matters. Updates and replacements keep the
    // records on demand; the removal ends that, and the library does not return to it when an
    // archive is added afterwards.
    const std::vector<Step> steps{
        {"as made", [](FakeLibrary &) {}, true},
        {"one archive changed",
         [&](FakeLibrary &l) {
             l.updateArchive(changed, [](FakeArchive &a) {
                 a.progress = 3;
                 a.tags += QStringLiteral(", changed later");
             });
         },
         true},
        {"every archive changed",
         [](FakeLibrary &l) { l.updateAllArchives([](FakeArchive &a) { a.isNew = !a.isNew; }); }, true},
        {"one replaced",
         [&](FakeLibrary &l) {
             // Adding a record whose id already exists replaces the old one in place. It starts
             // from the current record, so it carries the progress and the tag from the earlier
             // step.
             FakeArchive replacement = *l.archive(changed);
             replacement.title = QStringLiteral("Renamed");
             l.addArchive(replacement);
         },
         true},
        {"one removed", [&](FakeLibrary &l) { l.removeArchive(removed); }, false},
        {"one added", [&](FakeLibrary &l) { l.addArchive(added); }, false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        both(step.change);
        // Checked before the contents, as equal records alone would not show that they are still
        // made on demand.
        EXPECT_EQ(onDemand.snapshot().archives.isOnDemand(), step.stillOnDemand);
        EXPECT_EQ(fingerprint(onDemand), fingerprint(held));
        EXPECT_TRUE(seen(onDemand) == seen(held));
    }
}

TEST(FakeLibraryTest, ASnapshotOfALibraryMadeOnDemandKeepsWhatItSaw)
{
    FakeLibrary::Options o = options(3, 20);
    o.onDemand = true;
    FakeLibrary library(o);
    // Taken before any change. Its records may be made only when asked for, so it must remember
    // the state it was taken in and not look at the library's present one.
    const FakeLibrary::Snapshot before = library.snapshot();
    const QString id = before.archives.idAt(2);
    const QString title = before.archives.at(2).title;
    library.updateArchive(id, [](FakeArchive &a) { a.title = QStringLiteral("Changed"); });
    EXPECT_EQ(before.archives.at(2).title, title);
    EXPECT_EQ(library.snapshot().archives.at(2).title, QStringLiteral("Changed"));
    library.removeArchive(id);
    EXPECT_EQ(before.archives.size(), 20);
    // Position 2 still gives the removed archive, so neither the order nor the size of the old
    // view has moved.
    EXPECT_EQ(before.archives.idAt(2), id);
    EXPECT_EQ(library.snapshot().archives.size(), 19);
}

TEST(FakeLibraryTest, ASnapshotsArchivesStillReadAsAPlainList)
{
    for (const bool onDemand : {false, true}) {
        FakeLibrary::Options o = options(4, 12);
        o.onDemand = onDemand;
        const FakeLibrary library(o);
        // The assignment converts the snapshot's archives into an ordinary list, in both modes.
        // The snapshot is a temporary that is gone after this line, so the list must hold the
        // records itself.
        const QList<FakeArchive> plain = library.snapshot().archives;
        ASSERT_EQ(plain.size(), 12);
        EXPECT_EQ(plain.first().id, FakeLibrary::archiveIdFor(4, 0));
        EXPECT_EQ(plain.last().title, library.archives().last().title);
    }
}
