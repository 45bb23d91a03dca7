/*
 * Checks what an Archive derives from its tags text: the clean text, the sorted groups, the
 * rating, and the date texts shown in place of epoch seconds. Most tests go through withTags,
 * which assigns the text and then calls updateTags, because the derived members follow the text
 * last parsed, not the one last assigned. The tests built on JSON rely on the read doing that
 * parse itself. describe flattens the groups into one string, so that order, namespaces and tag
 * texts are compared together. The expected dates hold for a run in UTC with month-first English
 * formats.
 */
#include "Shared/Extensions/PoolTask.h"
#include "Shared/Json/Json.h"
#include "Shared/Models/LocalDateText.h"
#include "Shared/Models/Main/Archive.h"

#include <gtest/gtest.h>

using Tavrel::Shared::Extensions::PoolTask;
using Tavrel::Shared::Models::LocalDateText;
using Tavrel::Shared::Models::Main::Archive;
using Tavrel::Shared::Models::Main::ArchiveTagsGroup;
using Tavrel::Shared::Models::Main::ArchiveTagsGroupTag;
namespace Json = Tavrel::Shared::Json;

namespace {

Archive decode(const QByteArray &json)
{
    // A failed read is recorded with its error and input but does not stop the test: ASSERT_TRUE
    // needs a function returning void, and this one returns the record. The caller then goes on
    // with a default Archive, so its own expectations are likely to fail as well.
    auto result = Json::read<Archive>(json);
    EXPECT_TRUE(result.ok()) << result.error().toStdString() << " in " << json.toStdString();
    return result.ok() ? result.take() : Archive();
}

Archive withTags(const QString &tags)
{
    Archive archive;
    archive.tags = tags;
    // Must come after the assignment. Without it the groups, clean text and rating would still be
    // those of a record whose tags were never parsed.
    archive.updateTags();
    return archive;
}

// "ns: tag1 | tag2; ns2: tag3", the groups in order with each tag's text (Tag), for compact expectations.
QString describe(const QList<ArchiveTagsGroup> &groups)
{
    QStringList parts;
    for (const ArchiveTagsGroup &group : groups) {
        QStringList tags;
        for (const ArchiveTagsGroupTag &tag : group.tags)
            tags.append(tag.tag);
        // An empty tag or namespace stays visible in the result: the tag "a:" gives "a: " and ":x"
        // gives ": x".
        parts.append(group.tagNamespace + QStringLiteral(": ") + tags.join(QStringLiteral(" | ")));
    }
    return parts.join(QStringLiteral("; "));
}

// U+2B50 is one UTF-16 unit, so counting this character counts stars, and repeated(n) gives n of
// them.
const QString star(QChar(0x2B50));

// The rating as the tags text says it, the plain way: the stars of the last piece whose namespace is "rating".
float plainRating(const QString &tags)
{
    // -1 means that no rating tag was met. A rating tag without stars gives 0 instead, so the two
    // cases stay apart.
    float rating = -1;
    for (const QString &piece : tags.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString tag = piece.trimmed();
        const qsizetype colon = tag.indexOf(QLatin1Char(':'));
        // The namespace ends at the first colon and is compared whole, ignoring case. So
        // "a:rating:" belongs to "a", and "rating :" differs by its blank; both are passed over.
        // Each match overwrites the one before: one star and then two leaves 2.
        if (colon >= 0 && tag.first(colon).compare(QLatin1String("rating"), Qt::CaseInsensitive) == 0)
            rating = float(tag.sliced(colon + 1).count(star));
    }
    return rating;
}

} // namespace

TEST(ArchiveDerivedTest, TagsAreParsedWhenTheRecordIsRead)
{
    // Some numbers arrive here as text ("34", "0", the page "12") and must be read all the same.
    // The tagsGroups member of the input must not reach the derived groups, which come from the
    // tags alone.
    const Archive archive = decode(R"({
        "arcid": "28697b96f0ac5858be2c8e49b15a7efcfa6db4a9", "extension": "zip", "filename": "Alpha",
        "isnew": true, "lastreadtime": 1716123456, "pagecount": "34", "progress": "0", "size": 7340032,
        "summary": null, "tags": "artist:someone, date_added:1600000000, misc", "title": "Alpha &amp; Beta",
        "toc": [{"name": "Chapter 1", "page": 1}, {"name": "Chapter 2", "page": "12"}],
        "thumbhash": "ignored", "tagsGroups": [1, 2]})");

    // The text "0" is read as a number and then raised to 1.
    EXPECT_EQ(archive.progress, 1);
    // The clean text keeps the raw seconds, while the group shows them as a date. A tag without a
    // colon, such as misc, lands in the group "other".
    EXPECT_EQ(archive.tagsClean(), QStringLiteral("someone, 1600000000, misc"));
    EXPECT_EQ(describe(archive.tagsGroups()),
              QStringLiteral("artist: someone; date_added: 9/13/20 12:26:40 PM; other: misc"));
}

TEST(ArchiveDerivedTest, TagParse)
{
    struct Case
    {
        QString tags;
        QString clean;
        QString groups;
    };
    // Empty pieces are dropped before trimming, blank ones are not: ",,a,," leaves just "a", but
    // "a,b, " ends in a blank piece that becomes a third, empty tag, so the clean text is "a, b,
    // ". A blank before the colon stays part of the namespace, and tags within a group keep the
    // order of the text: "z:1, a:2, z:3, a:4" gives a with 2 and 4, z with 1 and 3.
    const Case cases[] = {
        {QString(), QString(), QString()},
        {QStringLiteral(""), QString(), QString()},
        {QStringLiteral("a,b, "), QStringLiteral("a, b, "), QStringLiteral("other: a | b | ")},
        {QStringLiteral("b:x, a:y, z, other:w"), QStringLiteral("x, y, z, w"), QStringLiteral("a: y; b: x; other: z | w")},
        {QStringLiteral("artist:someone, group:a:b , misc"), QStringLiteral("someone, a:b, misc"),
         QStringLiteral("artist: someone; group: a:b; other: misc")},
        {QStringLiteral("x, ,y"), QStringLiteral("x, , y"), QStringLiteral("other: x |  | y")},
        // Only the tag is trimmed: the text after the colon keeps its blank, the clean entry does not.
        {QStringLiteral("artist: someone"), QStringLiteral("someone"), QStringLiteral("artist:  someone")},
        {QStringLiteral(":x"), QStringLiteral("x"), QStringLiteral(": x")},
        {QStringLiteral("a:"), QString(), QStringLiteral("a: ")},
        {QStringLiteral(",,a,,"), QStringLiteral("a"), QStringLiteral("other: a")},
        {QStringLiteral("  spaced out  ,\ttab\t"), QStringLiteral("spaced out, tab"),
         QStringLiteral("other: spaced out | tab")},
        {QStringLiteral("z:1, a:2, z:3, a:4"), QStringLiteral("1, 2, 3, 4"), QStringLiteral("a: 2 | 4; z: 1 | 3")},
        {QStringLiteral("artist :x"), QStringLiteral("x"), QStringLiteral("artist : x")},
        {QStringLiteral("\u00e9t\u00e9:sun, ete:rain"), QStringLiteral("sun, rain"),
         QStringLiteral("ete: rain; \u00e9t\u00e9: sun")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tags.toStdString());
        const Archive archive = withTags(c.tags);
        // Holds for the first case too, whose text starts out null: after the parse the tags are
        // an empty text, not a null one.
        EXPECT_FALSE(archive.tags.isNull());
        // QString equality treats null and empty as the same, so this does not tell which of the
        // two the clean text is.
        EXPECT_EQ(archive.tagsClean(), c.clean);
        EXPECT_EQ(describe(archive.tagsGroups()), c.groups);
    }
}

TEST(ArchiveDerivedTest, TagMembers)
{
    const Archive archive = withTags(QStringLiteral(" artist:a:b:c , bare tag, other:named"));
    const QList<ArchiveTagsGroup> groups = archive.tagsGroups();
    ASSERT_EQ(groups.size(), 2);
    // The values are the full tag, the text after the first colon, and the namespace. Later colons
    // belong to the tag, so "artist:a:b:c" yields "a:b:c".
    EXPECT_EQ(groups[0].tags, (QList<ArchiveTagsGroupTag>{
                                  {QStringLiteral("artist:a:b:c"), QStringLiteral("a:b:c"), QStringLiteral("artist")},
                              }));
    // A bare tag and one that names "other" itself share a group. The full tag still shows which
    // form was written.
    EXPECT_EQ(groups[1].tags, (QList<ArchiveTagsGroupTag>{
                                  {QStringLiteral("bare tag"), QStringLiteral("bare tag"), QStringLiteral("other")},
                                  {QStringLiteral("other:named"), QStringLiteral("named"), QStringLiteral("other")},
                              }));
}

TEST(ArchiveDerivedTest, NamespacesFollowTheLocaleCollationWithOtherLast)
{
    // Case decides (two groups), the collation orders them: lower case first in English.
    const Archive archive = withTags(QStringLiteral("Artist:x, artist:y, zeta:1, bare, Beta:2, alpha:3"));
    QStringList names;
    for (const ArchiveTagsGroup &group : archive.tagsGroups())
        names.append(group.tagNamespace);
    // Plain code unit order would put "Artist" and "Beta" before "alpha". The group "other" comes
    // last by its own rule, after "zeta", where the collation alone would place it earlier.
    EXPECT_EQ(names, (QStringList{QStringLiteral("alpha"), QStringLiteral("artist"), QStringLiteral("Artist"),
                                  QStringLiteral("Beta"), QStringLiteral("zeta"), QStringLiteral("other")}));
}

TEST(ArchiveDerivedTest, GroupOrderDoesNotDependOnWhatTheThreadSawBefore)
{
    // The first parse teaches the thread "b" and "d"; a later one adds "a", "c" and "e" around them.
    const Archive first = withTags(QStringLiteral("d:1, b:2"));
    EXPECT_EQ(describe(first.tagsGroups()), QStringLiteral("b: 2; d: 1"));
    // The namespaces are written in descending order, so neither the order of the text nor the
    // order in which the thread first met them gives the expected result.
    const Archive second = withTags(QStringLiteral("e:1, d:2, c:3, b:4, a:5"));
    EXPECT_EQ(describe(second.tagsGroups()), QStringLiteral("a: 5; b: 4; c: 3; d: 2; e: 1"));
    // And the first archive's groups, made again now, keep their order.
    EXPECT_EQ(describe(first.tagsGroups()), QStringLiteral("b: 2; d: 1"));
}

TEST(ArchiveDerivedTest, ManyNamespacesStaySorted)
{
    // More namespaces than the thread's table keeps: it starts over without breaking the order.
    QStringList tags;
    // Counting down makes the input the reverse of the expected order. Padding to five digits
    // (n05000 to n00001) gives names of equal length, so the plain QString comparison below agrees
    // with the collation.
    for (int i = 5000; i > 0; --i)
        tags.append(QStringLiteral("n%1:v").arg(i, 5, 10, QLatin1Char('0')));
    const Archive big = withTags(tags.join(QLatin1Char(',')));
    const QList<ArchiveTagsGroup> groups = big.tagsGroups();
    ASSERT_EQ(groups.size(), 5000);
    for (qsizetype i = 1; i < groups.size(); ++i)
        ASSERT_LT(groups[i - 1].tagNamespace, groups[i].tagNamespace);
    // The names n1 and n2 differ from the padded n00001 and n00002, so this parse brings in
    // namespaces that the thread has not met in this test.
    const Archive after = withTags(QStringLiteral("n2:v, n1:v"));
    EXPECT_EQ(describe(after.tagsGroups()), QStringLiteral("n1: v; n2: v"));
}

TEST(ArchiveDerivedTest, Rating)
{
    struct Case
    {
        QString tags;
        float expected;
    };
    // A tag named rating without stars gives 0, whatever other text it holds; without such a tag
    // the result is -1. Of two rating tags the last wins, so one star followed by two gives 2.
    // Bare stars and the namespace "ratings" do not count.
    const Case cases[] = {
        {QStringLiteral("artist:x"), -1},
        {QStringLiteral("rating:") + star + star + star, 3},
        {QStringLiteral("RATING:") + star, 1},
        {QStringLiteral("rating:"), 0},
        {QStringLiteral("rating:five"), 0},
        {QStringLiteral("rating:") + star + QStringLiteral(", rating:") + star + star, 2},
        {QStringLiteral("ratings:") + star, -1},
        {star + star, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tags.toStdString());
        EXPECT_EQ(withTags(c.tags).rating, c.expected);
    }

    // Parsing the same record again must reset the rating: the 1 from the first text may not
    // survive a text without a rating tag.
    Archive archive = withTags(QStringLiteral("rating:") + star);
    archive.tags = QStringLiteral("artist:x");
    archive.updateTags();
    EXPECT_EQ(archive.rating, -1);
}

TEST(ArchiveDerivedTest, RatingTagsAnywhereInTheText)
{
    // Each form at every place within the first blocks of the text (and across their edges), among tags whose
    // namespaces end like "rating" does.
    const QString forms[] = {
        QStringLiteral("rating:") + star + star,
        QStringLiteral(" Rating:") + star,
        QStringLiteral("\trating:"),
        QStringLiteral("\u3000ratinG:") + star + star + star,
        QStringLiteral("rating:") + star + QStringLiteral(" five ") + star,
        QStringLiteral("xrating:") + star,
        QStringLiteral("rating :") + star,
        QStringLiteral("a:rating:") + star,
        QStringLiteral("ratings:") + star,
        QStringLiteral("rating:rating:") + star,
    };
    const QString fillers[] = {QStringLiteral("tag:big"), QStringLiteral("sing:ing"), QStringLiteral("g"),
                               QStringLiteral("ating:x")};
    const QString after = QStringLiteral(", misc:plain tag, another one, and more of them");
    // The loops try 10 forms, 4 fillers, 101 prefix lengths, 6 tail lengths and 2 placements,
    // 48480 texts in all, so another dimension here multiplies the running time.
    for (const QString &form : forms) {
        for (const QString &filler : fillers) {
            for (int before = 0; before <= 100; ++before) {
                // One copy more than the division gives ensures there are enough units to cut
                // from. For 10 units of "tag:big" that is 10 / 7 + 1 = 2 copies, 14 units, cut to
                // "tag:bigtag". With 0 the prefix is empty.
                const QString prefix = filler.repeated(before / filler.size() + 1).first(before);
                for (int rest = 0; rest <= after.size(); rest += 8) {
                    // The form stands once behind the prefix, where its offset grows by one unit
                    // per step, and once at the very start of the text.
                    for (const QString &tags : {prefix + QLatin1Char(',') + form + after.first(rest),
                                                form + QLatin1Char(',') + prefix + after.first(rest)}) {
                        SCOPED_TRACE(tags.toStdString());
                        // plainRating supplies the expected value, so a change to the rating rules
                        // has to be made there too. The ASSERT ends the test at the first text
                        // that differs.
                        ASSERT_EQ(withTags(tags).rating, plainRating(tags));
                    }
                }
            }
        }
    }
    // The comma ends the rating tag, so the star behind it is a bare tag and adds nothing. In the
    // next check the blank after the colon does not hide the two stars.
    EXPECT_EQ(withTags(QStringLiteral("rating:") + star + QStringLiteral(",") + star).rating, 1);
    EXPECT_EQ(withTags(QStringLiteral("g:x, rating: ") + star + star).rating, 2);
}

TEST(ArchiveDerivedTest, DateTags)
{
    const QString date = LocalDateText::format(1600000000);
    // Stops the test when the run's locale or time zone gives another text, since the literal
    // dates in the table below would then fail as well.
    ASSERT_EQ(date, QStringLiteral("9/13/20 12:26:40 PM"));
    struct Case
    {
        QString tags;
        QString tag;
    };
    // The namespace must match in case, and the whole text must be an integer, with blanks around
    // it and a plus sign allowed; "16e8" stays text. The values 253402300800 and -62135596801 lie
    // one second outside the years 1 to 9999. The twenty nines do not fit 64 bits, while
    // -9223372036854775808 fits but is far out of range.
    const Case cases[] = {
        {QStringLiteral("date_added:1600000000"), date},
        {QStringLiteral("timestamp:1600000000"), date},
        {QStringLiteral("date_added: +1600000000 "), date},
        {QStringLiteral("date_added:soon"), QStringLiteral("soon")},
        {QStringLiteral("date_added:16e8"), QStringLiteral("16e8")},
        {QStringLiteral("Date_Added:1600000000"), QStringLiteral("1600000000")},
        {QStringLiteral("date_added:0"), QStringLiteral("1/1/70 12:00:00 AM")},
        {QStringLiteral("date_added:-1"), QStringLiteral("12/31/69 11:59:59 PM")},
        // Beyond the years 1 to 9999 the tag keeps its text instead of failing the archive (or its list).
        {QStringLiteral("date_added:253402300800"), QStringLiteral("253402300800")},
        {QStringLiteral("date_added:-62135596801"), QStringLiteral("-62135596801")},
        {QStringLiteral("date_added:99999999999999999999"), QStringLiteral("99999999999999999999")},
        {QStringLiteral("date_added:-9223372036854775808"), QStringLiteral("-9223372036854775808")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tags.toStdString());
        const QList<ArchiveTagsGroup> groups = withTags(c.tags).tagsGroups();
        ASSERT_EQ(groups.size(), 1);
        ASSERT_EQ(groups[0].tags.size(), 1);
        EXPECT_EQ(groups[0].tags[0].tag, c.tag);
        // The full tag and the clean text keep the number.
        EXPECT_EQ(groups[0].tags[0].fullTag, c.tags.trimmed());
    }
    // The last second of the year 9999 is still formatted, with a two-digit year. So is the first
    // second of the year 1, one more than the rejected -62135596801.
    EXPECT_EQ(LocalDateText::format(253402300799), QStringLiteral("12/31/99 11:59:59 PM"));
    EXPECT_FALSE(LocalDateText::format(-62135596800).isNull());
}

TEST(ArchiveDerivedTest, ListWithAnOutOfRangeDateStillDecodes)
{
    // The first record's number is far beyond the year 9999 and stays as text. The second shows
    // that the record after it is read and formatted as usual.
    const auto result = Json::read<QList<Archive>>(QByteArrayView(
        R"([{"arcid": "a", "tags": "date_added:99999999999999"}, {"arcid": "b", "tags": "date_added:1600000000"}])"));
    ASSERT_TRUE(result.ok()) << result.error().toStdString();
    ASSERT_EQ(result->size(), 2);
    EXPECT_EQ(describe(result->at(0).tagsGroups()), QStringLiteral("date_added: 99999999999999"));
    EXPECT_EQ(describe(result->at(1).tagsGroups()), QStringLiteral("date_added: 9/13/20 12:26:40 PM"));
}

TEST(ArchiveDerivedTest, LastReadTime)
{
    Archive archive;
    // A default record has the time 0, which is shown as the epoch and not as an empty text.
    EXPECT_EQ(archive.lastReadTimeString(), QStringLiteral("1/1/70 12:00:00 AM"));
    archive.lastreadtime = 1600000000;
    EXPECT_EQ(archive.lastReadTimeString(), QStringLiteral("9/13/20 12:26:40 PM"));
    // No updateTags is needed here, as the text follows the field itself. A value beyond the
    // formatted years comes back as its digits.
    archive.lastreadtime = 900000000000000;
    EXPECT_EQ(archive.lastReadTimeString(), QStringLiteral("900000000000000"));
}

TEST(ArchiveDerivedTest, TagsChangedInPlaceNeedAParse)
{
    Archive archive = withTags(QStringLiteral("artist:x"));
    archive.tags = QStringLiteral("group:y");
    // The derived members follow the tags that were parsed, never a text that changed under them.
    EXPECT_EQ(describe(archive.tagsGroups()), QStringLiteral("artist: x"));
    archive.updateTags();
    EXPECT_EQ(describe(archive.tagsGroups()), QStringLiteral("group: y"));
    EXPECT_EQ(archive.tagsClean(), QStringLiteral("y"));
}

TEST(ArchiveDerivedTest, CopiesKeepTheTagsTheyWereParsedFrom)
{
    Archive original = withTags(QStringLiteral("artist:x, rating:") + star);
    // This copy is taken before the groups are first asked for, and the one named after is taken
    // once they have been. Both must keep their own tags when the original is parsed anew.
    const Archive before = original;
    EXPECT_EQ(describe(original.tagsGroups()), QStringLiteral("artist: x; rating: ") + star);
    const Archive after = original;

    original.tags = QStringLiteral("group:y");
    original.updateTags();
    EXPECT_EQ(describe(original.tagsGroups()), QStringLiteral("group: y"));
    EXPECT_EQ(original.rating, -1);
    for (const Archive *copy : {&before, &after}) {
        EXPECT_EQ(copy->tags, QStringLiteral("artist:x, rating:") + star);
        EXPECT_EQ(describe(copy->tagsGroups()), QStringLiteral("artist: x; rating: ") + star);
        EXPECT_EQ(copy->tagsClean(), QStringLiteral("x, ") + star);
        EXPECT_EQ(copy->rating, 1);
    }

    // A copy given the changed tags and parsed again follows them; the record it came from is left alone.
    Archive changed = after;
    changed.tags = QStringLiteral("b:1, a:2");
    changed.updateTags();
    EXPECT_EQ(describe(changed.tagsGroups()), QStringLiteral("a: 2; b: 1"));
    EXPECT_EQ(describe(after.tagsGroups()), QStringLiteral("artist: x; rating: ") + star);
}

TEST(ArchiveDerivedTest, RecordsAreReadOnSeveralThreadsAtOnce)
{
    // The cards of one list are shown from several threads: each sees the groups, clean tags and rating that a
    // single thread does, whatever namespaces the other threads meet at the same time.
    QList<Archive> archives;
    // Record 10 as an example: 1 + 10 % 9 = 2 tags, "ns1:tag 0" and "ns4:tag 1", no rating as 10 %
    // 4 is 2, then "date_added:1600000010" and "bare 10". The 23 namespaces recur across records
    // in differing order.
    for (int i = 0; i < 300; ++i) {
        QStringList tags;
        for (int t = 0; t < 1 + i % 9; ++t)
            tags.append(QStringLiteral("ns%1:tag %2").arg((i * 7 + t * 3) % 23).arg(t));
        if (i % 4 == 0)
            tags.append(QStringLiteral("rating:") + star.repeated(i % 6));
        if (i % 5 == 0)
            tags.append(QStringLiteral("date_added:%1").arg(1600000000 + i));
        tags.append(QStringLiteral("bare %1").arg(i));
        archives.append(withTags(tags.join(QStringLiteral(", "))));
    }
    // Computed on this thread before a run starts, so the runs are compared with a single-threaded
    // result.
    QStringList expected;
    for (const Archive &archive : archives)
        expected.append(describe(archive.tagsGroups()) + QLatin1Char('|') + archive.tagsClean());

    const QList<Archive> shared = archives;
    QList<QFuture<int>> runs;
    // Steps prime to the list's length: each thread visits every record, in an order of its own.
    for (const int step : {1, 7, 11, 13, 17, 19, 23, 29}) {
        runs.append(PoolTask::run([&shared, &expected, step] {
            // Mismatches are counted and returned, so that the checks are made on the test's own
            // thread. Each run makes 5 * 300 = 1500 comparisons.
            int wrong = 0;
            for (int round = 0; round < 5; ++round) {
                for (qsizetype k = 0; k < shared.size(); ++k) {
                    // With step 7 and round 0 the indexes run 0, 7, 14 and on to 294, then wrap to
                    // 1. A step sharing a factor with 300 would miss records, so keep that in mind
                    // when changing the count or the steps.
                    const qsizetype i = (k * step + round) % shared.size();
                    const Archive &archive = shared[i];
                    if (describe(archive.tagsGroups()) + QLatin1Char('|') + archive.tagsClean() != expected[i])
                        ++wrong;
                }
            }
            return wrong;
        }));
    }
    // Waiting for each result keeps shared and expected alive while the runs use them by
    // reference. An ASSERT here could leave the function while other runs are still reading.
    for (QFuture<int> &run : runs)
        EXPECT_EQ(run.result(), 0);
}

TEST(ArchiveDerivedTest, Tankoubons)
{
    struct Case
    {
        QString extension;
        bool tank;
    };
    // The extension may have text or a dot before "tank" but none after it, and case matters.
    const Case cases[] = {
        {QStringLiteral("tank"), true},       {QStringLiteral(".tank"), true}, {QStringLiteral("zip.tank"), true},
        {QStringLiteral("TANK"), false},      {QStringLiteral("zip"), false},  {QString(), false},
        {QStringLiteral("tanks"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extension.toStdString());
        Archive archive;
        archive.extension = c.extension;
        EXPECT_EQ(archive.isTank(), c.tank);
    }
}

TEST(ArchiveDerivedTest, AreNeverWritten)
{
    const Archive archive = decode(R"({"arcid": "id1", "isnew": "block", "tags": "rating:\u2b50, a:b",
        "title": "T \"q\" <b>", "progress": 2})");
    ASSERT_EQ(archive.rating, 1);
    // The rating, clean text and groups are absent from the output. The state "block" was read as
    // true and is written as true. The star, quotes and angle brackets come out as escapes with
    // upper-case digits.
    EXPECT_EQ(Json::write(archive).toStdString(),
              std::string(R"({"arcid":"id1","isnew":true,"extension":null,"tags":"rating:\u2B50, a:b",)"
                          R"("title":"T \u0022q\u0022 \u003Cb\u003E","pagecount":0,"progress":2,"lastreadtime":0,)"
                          R"("size":0,"filename":null,"summary":null,"toc":[]})"));
    // Read back, the tags parse again to the same groups.
    const Archive back = decode(Json::write(archive));
    EXPECT_EQ(back.tagsGroups(), archive.tagsGroups());
    EXPECT_EQ(back.rating, 1);
}
