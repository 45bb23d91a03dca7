/*
 * Checks Json::read, readInto and Document: JSON text goes through the parser and lands in C++
 * records by way of their jsonFields() tables. Most tests call decode() for a document that must
 * be read or failure() for one that must not, and compare members or the path in the error. Names
 * and Texts are small records aimed at two delicate parts, the matching of member names and the
 * reading of several texts into shared memory. Other tests cover maps, nesting depth, bytes lying
 * after a document's end, and null.
 */
#include "tests/Shared/Json/JsonTestRecords.h"

#include "Shared/Json/Document.h"
#include "Shared/Json/Json.h"

#include <gtest/gtest.h>

#include <map>

using namespace Tavrel::Testing;
using Tavrel::Shared::Models::Order;
using Tavrel::Shared::Models::Tab;
using Tavrel::Shared::Models::Version;
namespace Json = Tavrel::Shared::Json;

namespace {

// Names of every length around the packed comparison's word sizes, with the characters next to the letters.
struct Names
{
    // Zero stands for a member that was not matched, so the test documents give non-zero values to
    // the members they expect to find.
    int n0 = 0, n1 = 0, n2 = 0, n3 = 0, n4 = 0, n5 = 0, n6 = 0, n7 = 0;

    // Position i holds member ni, which lets a whole record be compared with a literal list.
    [[nodiscard]] QList<int> all() const { return {n0, n1, n2, n3, n4, n5, n6, n7}; }

    static const Json::Fields<Names> &jsonFields()
    {
        // Built on the first call and shared afterwards. The names are 1, 3, 4, 7, 8, 9, 16 and 17
        // bytes long, so they fall on, below and above eight and sixteen.
        static const Json::Fields<Names> fields{
            Json::field("a", &Names::n0),
            Json::field("x@z", &Names::n1),
            Json::field("ab[c", &Names::n2),
            Json::field("seVen_7", &Names::n3),
            Json::field("eightChr", &Names::n4),
            Json::field("nineChars", &Names::n5),
            Json::field("sixteen_chars_xy", &Names::n6),
            Json::field("seventeen_chars_z", &Names::n7),
        };
        return fields;
    }
};

// Three texts and a number: a record whose longer texts are read into one allocation.
struct Texts
{
    // Declared in the order a, b, c; several tests give them in another order, so a text's place
    // in memory cannot be taken from its place in the record.
    QString a, b, c;
    int n = 0;

    static const Json::Fields<Texts> &jsonFields()
    {
        static const Json::Fields<Texts> fields{
            Json::field("a", &Texts::a),
            Json::field("b", &Texts::b),
            Json::field("c", &Texts::c),
            Json::field("n", &Texts::n),
        };
        return fields;
    }
};

bool terminated(const QString &text)
{
    // Looks one unit past the last character, where QString's users expect a zero. Texts that
    // share an allocation each need their own. A null text has nothing to look at.
    return text.isNull() || text.utf16()[text.size()] == 0;
}

Sample decode(const QByteArray &json)
{
    // On failure the error is reported and a fresh Sample returned, so the caller's own checks
    // still run without touching a value that is not there.
    auto result = Json::read<Sample>(json);
    EXPECT_TRUE(result.ok()) << result.error().toStdString() << " in " << json.toStdString();
    return result.ok() ? result.take() : Sample();
}

QString failure(const QByteArray &json)
{
    auto result = Json::read<Sample>(json);
    EXPECT_FALSE(result.ok()) << "read " << json.toStdString();
    // A failed read and a null document are different results. Callers that ignore the returned
    // message still get both of these checks.
    EXPECT_FALSE(result.isNull());
    return result.error();
}

QByteArray nested(int depth, const QByteArray &inner = "1")
{
    // nested(3) gives [[[1]]]: the depth is the number of arrays, and the inner value adds none.
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

} // namespace

TEST(JsonReadTest, ReadsEveryKindOfMember)
{
    // One document with a value for each kind of member that a record can have; the checks after
    // it follow the same order.
    const Sample s = decode(R"({
        "flag": true, "count": -12, "big": 9000000000, "ratio": 2.5, "maybe": 7, "text": "caf\u00e9 \"x\"",
        "when": "2020-09-13T12:26:40Z", "version": "0.9.81", "maybeVersion": "1.2.3.4",
        "names": ["a", null, ""], "chapters": [{"name": "One", "page": 1}, {"name": "Two", "page": 20}],
        "counts": {"b": 2, "A": 1}, "notes": {"0.9.40": "old", "0.9.40.1": "newer"},
        "tab": "SearchResults", "order": 1, "chapter": {"name": "c", "page": 3}, "maybeChapter": {"page": 4},
        "sharedChapter": {"name": "s"}, "any": {"x": [1, "two", null]}, "anyList": [1, "a", null, [true]]
    })");

    EXPECT_TRUE(s.flag);
    EXPECT_EQ(s.count, -12);
    // Nine thousand million does not fit in 32 bits, so a reader that went through int would show
    // here.
    EXPECT_EQ(s.big, 9000000000LL);
    EXPECT_DOUBLE_EQ(s.ratio, 2.5);
    EXPECT_EQ(s.maybe, 7);
    EXPECT_EQ(s.text, QStringLiteral("café \"x\""));
    EXPECT_EQ(s.when, QDateTime(QDate(2020, 9, 13), QTime(12, 26, 40), Qt::UTC));
    EXPECT_EQ(s.version, Version(0, 9, 81));
    EXPECT_EQ(s.maybeVersion, Version(1, 2, 3, 4));
    ASSERT_EQ(s.names.size(), 3);
    EXPECT_EQ(s.names[0], QStringLiteral("a"));
    // Null and "" in a list of texts stay apart: the first gives a null QString, the second an
    // empty one that is not null.
    EXPECT_TRUE(s.names[1].isNull());
    EXPECT_FALSE(s.names[2].isNull());
    ASSERT_EQ(s.chapters.size(), 2);
    EXPECT_EQ(s.chapters[1].name, QStringLiteral("Two"));
    EXPECT_EQ(s.chapters[1].page, 20);
    EXPECT_EQ(s.counts, (QMap<QString, int>{{QStringLiteral("A"), 1}, {QStringLiteral("b"), 2}}));
    EXPECT_EQ(s.notes.value(Version(0, 9, 40)), QStringLiteral("old"));
    EXPECT_EQ(s.notes.value(Version(0, 9, 40, 1)), QStringLiteral("newer"));
    EXPECT_EQ(s.tab, Tab::SearchResults);
    // Given as the number 1, while the tab above was given by name.
    EXPECT_EQ(s.order, Order::Descending);
    EXPECT_EQ(s.chapter.page, 3);
    ASSERT_TRUE(s.maybeChapter.has_value());
    EXPECT_EQ(s.maybeChapter->page, 4);
    // The inner record was present but had no name, so that member keeps its default.
    EXPECT_TRUE(s.maybeChapter->name.isNull());
    ASSERT_TRUE(s.sharedChapter);
    EXPECT_EQ(s.sharedChapter->name, QStringLiteral("s"));
    // A value of any kind is kept as JSON and given back in compact form, without the blanks of
    // the source.
    EXPECT_EQ(s.any.json(), QByteArray(R"({"x":[1,"two",null]})"));
    ASSERT_EQ(s.anyList.size(), 4);
    EXPECT_EQ(s.anyList[1].json(), QByteArray(R"("a")"));
    EXPECT_TRUE(s.anyList[2].isNull());
    EXPECT_EQ(s.anyList[3].json(), QByteArray("[true]"));
}

TEST(JsonReadTest, MemberNamesMatchWithoutRegardToCase)
{
    for (const char *name : {"count", "COUNT", "Count", "cOuNt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(decode(QByteArray("{\"") + name + "\": 5}").count, 5);
    }
    // Only ASCII letters fold: a name that differs otherwise is another member.
    EXPECT_EQ(decode(R"({"coun\u0074": 6, "cöunt": 7})").count, 6);
}

TEST(JsonReadTest, NamesOfEveryLengthMatchWithoutRegardToCaseOnly)
{
    // Each name in another case than declared, with the value one above its index, so a mix-up of
    // two members would show.
    auto read = Json::read<Names>(QByteArrayView(R"({"A": 1, "X@Z": 2, "AB[C": 3, "SEVEN_7": 4, "EIGHTCHR": 5,
        "NINEchars": 6, "Sixteen_Chars_XY": 7, "SEVENTEEN_chars_Z": 8})"));
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    EXPECT_EQ(read->all(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));

    // One bit apart like a letter's case, but not letters: '@' and '`', '[' and '{', '_' and DEL, digits and
    // their neighbours; and letters of other scripts.
    auto near = Json::read<Names>(QByteArrayView("{\"x`z\": 1, \"ab{c\": 2, \"seVen\x7f" "7\": 3, \"eightChR\": 4, "
                                                 "\"nineCharS \": 5, \"sixteen_chars_x\": 6, \"\xc3\x81\": 7}"));
    // The literal above is split after \x7f because a hex escape would otherwise take the 7 that
    // follows as one more digit.
    ASSERT_TRUE(near.ok()) << near.error().toStdString();
    // Just eightChR matches, with 4. '@' and '`' are 0x40 and 0x60, apart by the same bit 0x20 as
    // 'A' and 'a', so clearing that bit without asking for a letter would match them. The others
    // are a byte too long, a byte too short, or no ASCII.
    EXPECT_EQ(near->all(), (QList<int>{0, 0, 0, 0, 4, 0, 0, 0}));
}

TEST(JsonReadTest, MembersAreFoundInWhateverOrderEachObjectGivesThem)
{
    // The objects of one list in orders that change from one to the next: declared, reversed, alphabetical (as
    // the server sends them), with unknown and repeated members between them, and a member left out.
    auto read = Json::read<QList<Names>>(QByteArrayView(R"([
        {"a": 1, "x@z": 2, "ab[c": 3, "seVen_7": 4, "eightChr": 5, "nineChars": 6, "sixteen_chars_xy": 7,
         "seventeen_chars_z": 8},
        {"seventeen_chars_z": 18, "sixteen_chars_xy": 17, "nineChars": 16, "eightChr": 15, "seVen_7": 14,
         "ab[c": 13, "x@z": 12, "a": 11},
        {"a": 21, "ab[c": 23, "eightChr": 25, "nineChars": 26, "seVen_7": 24, "seventeen_chars_z": 28,
         "sixteen_chars_xy": 27, "x@z": 22},
        {"junk": 0, "a": 31, "junk": 0, "x@z": 0, "x@z": 32, "ab[c": 33, "seVen_7": 34, "eightChr": 35,
         "nineChars": 36, "sixteen_chars_xy": 37, "seventeen_chars_z": 38},
        {"x@z": 42, "a": 41, "ab[c": 43, "seVen_7": 44, "eightChr": 45, "nineChars": 46, "sixteen_chars_xy": 47},
        {"a": 51, "x@z": 52, "ab[c": 53, "seVen_7": 54, "eightChr": 55, "nineChars": 56, "sixteen_chars_xy": 57,
         "seventeen_chars_z": 58}
    ])"));
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    ASSERT_EQ(read->size(), 6);
    // Member n of object i holds i × 10 + n, so 23 in a wrong place tells at once that it came
    // from object 2, member 3.
    for (qsizetype i = 0; i < read->size(); ++i) {
        SCOPED_TRACE(i);
        QList<int> expected;
        // Object 4 leaves out the last member and must show 0, not a value from the object before.
        // In object 3 x@z is given as 0 and then 32, and the later one counts.
        for (int n = 1; n <= 8; ++n)
            expected.append(i == 4 && n == 8 ? 0 : int(i) * 10 + n);
        EXPECT_EQ(read->at(i).all(), expected);
    }
}

TEST(JsonReadTest, LongNamesThatShareTheirEndsAreStillTwoNames)
{
    // Same length, same first and last eight bytes as "seventeen_chars_z": only the byte between differs.
    auto read = Json::read<Names>(QByteArrayView(R"({"seventeeX_chars_z": 1, "SEVENTEEN_CHARS_Z": 2, "seventeeN_chars_z": 3,
        "seventeeo_chars_z": 4})"));
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    // The names with X and o are unknown; the other two are the declared one in different cases.
    // So 2 is set, then replaced by 3, and the 4 that follows must not touch it.
    EXPECT_EQ(read->n7, 3);
}

TEST(JsonReadTest, NumbersAreAlsoReadFromText)
{
    // A text counts as a number when all of it is one. Leading zeros are allowed here, so "007" is
    // 7, although a bare 01 is malformed JSON.
    EXPECT_EQ(decode(R"({"count": "42"})").count, 42);
    EXPECT_EQ(decode(R"({"count": "-7"})").count, -7);
    EXPECT_EQ(decode(R"({"count": "007"})").count, 7);
    EXPECT_EQ(decode(R"({"big": "-9000000000"})").big, -9000000000LL);
    EXPECT_DOUBLE_EQ(decode(R"({"ratio": "1.5e3"})").ratio, 1500.0);
    EXPECT_EQ(decode(R"({"maybe": "3"})").maybe, 3);

    // Blanks around the digits, an empty text, and a fraction or exponent for an integer are
    // refused. So are texts for a double that no JSON number could be, or that overflow it like
    // 1e400.
    for (const char *json : {R"({"count": "abc"})", R"({"count": " 42"})", R"({"count": "42 "})",
                             R"({"count": "4.2"})", R"({"count": ""})", R"({"count": "1e3"})",
                             R"({"ratio": "NaN"})", R"({"ratio": "Infinity"})", R"({"ratio": "1e400"})",
                             R"({"ratio": ".5"})"}) {
        SCOPED_TRACE(json);
        // The document itself is well formed, so the error starts with the member's path and not
        // with a complaint about the JSON.
        EXPECT_TRUE(failure(json).startsWith(QStringLiteral("$.")));
    }
}

TEST(JsonReadTest, UnknownMembersAreSkippedWhateverTheyHold)
{
    // Whole objects and nested arrays have to be stepped over to reach what follows. flag2 and
    // Version2 begin like known names and are still unknown.
    const Sample s = decode(R"({"junk": {"a": [1, {"b": null}], "c": "x"}, "count": 3, "more": [[[]]],
                                "hidden": "never", "flag2": "yes", "Version2": 1.5})");
    EXPECT_EQ(s.count, 3);
    EXPECT_TRUE(s.hidden.isNull()) << "a member that is always omitted is never read";
}

TEST(JsonReadTest, AMemberGivenTwiceTakesTheLaterValue)
{
    // The two spellings are one member, so the second overwrites the first.
    EXPECT_EQ(decode(R"({"count": 1, "COUNT": 2})").count, 2);

    const Sample s = decode(R"({"chapter": {"name": "a", "page": 3}, "chapter": {"name": "b"},
                                "chapters": [{"page": 1}, {"page": 2}], "chapters": [{"page": 9}]})");
    // Nothing is merged: the first object's page 3 does not live on beside the second one's name.
    EXPECT_EQ(s.chapter.name, QStringLiteral("b"));
    EXPECT_EQ(s.chapter.page, 0) << "the second record starts fresh";
    // The second list replaces the first; appending would give three.
    ASSERT_EQ(s.chapters.size(), 1);
    EXPECT_EQ(s.chapters[0].page, 9);
}

// Maps of records are read value by value where they are kept: a key given again starts its record afresh, null
// leaves a fresh record, and a record that fails names its key.
template<typename Map>
void expectMapOfRecordsRead()
{
    // Wrapped in a QByteArray, so the three map types are read through the same overload.
    const auto read = [](const char *json) { return Json::read<Map>(QByteArray(json)); };
    const auto at = [](const Map &map, const char *key) {
        const QString name = QString::fromLatin1(key);
        // Decided at compile time: QHash and QMap have value(), std::map does not and uses at(),
        // which throws for a missing key.
        if constexpr (requires { map.value(name); })
            return map.value(name);
        else
            return map.at(name);
    };

    const auto twice = read(R"({"a": {"name": "x", "page": 2}, "b": {"page": 5}, "a": {"page": 7}, "c": null})");
    ASSERT_TRUE(twice.ok()) << twice.error().toStdString();
    // Four members but three keys, since a is given twice.
    ASSERT_EQ(twice->size(), 3);
    const Chapter a = at(twice.value(), "a");
    EXPECT_EQ(a.page, 7) << "the later record";
    EXPECT_TRUE(a.name.isNull()) << "the later record starts fresh";
    EXPECT_EQ(at(twice.value(), "b").page, 5);
    EXPECT_EQ(at(twice.value(), "c").page, 0);
    EXPECT_TRUE(at(twice.value(), "c").name.isNull());

    EXPECT_EQ(read(R"({})")->size(), 0);
    const auto wrong = read(R"({"a": {"page": 1}, "b c": {"page": "many"}})");
    ASSERT_FALSE(wrong.ok());
    // A key with a blank cannot be written after a dot, so the path puts it in brackets and
    // quotes.
    EXPECT_TRUE(wrong.error().startsWith(QStringLiteral("$['b c'].page: "))) << wrong.error().toStdString();
    // Without a member to name, the path is just the root.
    EXPECT_EQ(read(R"([1])").error(), QStringLiteral("$: expected an object, got an array"));
}

TEST(JsonReadTest, MapsOfRecordsTakeTheLaterRecordOfAKeyAndNameTheKeyThatFails)
{
    {
        // The checks live in a shared template, so the trace is what tells which map type failed.
        SCOPED_TRACE("QHash");
        expectMapOfRecordsRead<QHash<QString, Chapter>>();
    }
    {
        SCOPED_TRACE("QMap");
        expectMapOfRecordsRead<QMap<QString, Chapter>>();
    }
    {
        SCOPED_TRACE("std::map");
        expectMapOfRecordsRead<std::map<QString, Chapter>>();
    }
}

TEST(JsonReadTest, AValueOfTheWrongKindFailsAndNamesTheMember)
{
    struct Case
    {
        const char *json;
        const char *path;
    };
    // The path repeats the document's own spelling, as in $.Chapter.NAME, counts list entries from
    // 0, and puts keys with a blank or a dot in brackets. Order takes integers alone, so its name
    // and 1.0 both fail, while tab also takes names.
    const Case cases[] = {
        {R"({"flag": 1})", "$.flag"},
        {R"({"flag": "true"})", "$.flag"},
        {R"({"flag": null})", "$.flag"},
        {R"({"count": true})", "$.count"},
        {R"({"count": 1.5})", "$.count"},
        {R"({"count": null})", "$.count"},
        {R"({"count": [1]})", "$.count"},
        {R"({"ratio": null})", "$.ratio"},
        {R"({"text": 5})", "$.text"},
        {R"({"text": ["a"]})", "$.text"},
        {R"({"names": "a"})", "$.names"},
        {R"({"names": [1]})", "$.names[0]"},
        {R"({"chapters": {}})", "$.chapters"},
        {R"({"chapters": [{"page": 1}, {"page": "x"}]})", "$.chapters[1].page"},
        {R"({"chapter": []})", "$.chapter"},
        {R"({"Chapter": {"NAME": 1}})", "$.Chapter.NAME"},
        {R"({"when": "yesterday"})", "$.when"},
        {R"({"when": 1600000000})", "$.when"},
        {R"({"version": "1"})", "$.version"},
        {R"({"version": "0.9.81-rc1"})", "$.version"},
        {R"({"version": null})", "$.version"},
        {R"({"counts": {"a": "b"}})", "$.counts.a"},
        {R"({"counts": {"two words": true}})", "$.counts['two words']"},
        {R"({"notes": {"x.y": "a"}})", "$.notes['x.y']"},
        {R"({"tab": "Nope"})", "$.tab"},
        {R"({"tab": true})", "$.tab"},
        {R"({"order": "Descending"})", "$.order"},
        {R"({"order": 1.0})", "$.order"},
        {R"({"sharedChapter": 3})", "$.sharedChapter"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const QString error = failure(c.json);
        // The colon belongs to the check: $.names would otherwise pass for an error at $.names[0].
        EXPECT_TRUE(error.startsWith(QLatin1String(c.path) + QStringLiteral(": "))) << error.toStdString();
    }
}

TEST(JsonReadTest, NullableMembersTakeNull)
{
    // Null turns into the empty state of each type: no value, a null text, an invalid time, an
    // empty list or a fresh record. Plain int, bool, double and Version have no such state and
    // refuse it.
    const Sample s = decode(R"({"maybe": null, "text": null, "when": null, "maybeVersion": null, "names": null,
                                "chapters": null, "counts": null, "chapter": null, "maybeChapter": null,
                                "sharedChapter": null, "any": null, "anyList": null, "tab": 2})");
    EXPECT_FALSE(s.maybe.has_value());
    EXPECT_TRUE(s.text.isNull());
    EXPECT_FALSE(s.when.isValid());
    EXPECT_FALSE(s.maybeVersion.has_value());
    EXPECT_TRUE(s.names.isEmpty());
    EXPECT_TRUE(s.chapters.isEmpty());
    EXPECT_TRUE(s.counts.isEmpty());
    EXPECT_TRUE(s.chapter.name.isNull());
    EXPECT_FALSE(s.maybeChapter.has_value());
    EXPECT_FALSE(s.sharedChapter);
    EXPECT_TRUE(s.any.isNull());
    EXPECT_EQ(s.tab, Tab::ArchiveEdit) << "a by-name enumeration also takes its number";
}

TEST(JsonReadTest, TextKeepsEmptyApartFromNullAndKeepsEveryCharacter)
{
    // QString has two empty states, and both are used: null for a missing text, not null for "".
    const Sample empty = decode(R"({"text": ""})");
    EXPECT_FALSE(empty.text.isNull());
    EXPECT_TRUE(empty.text.isEmpty());

    // Inside a text U+FEFF is a character like others and is kept. The expected texts are put
    // together from a QChar because QString::fromUtf8 drops the mark at the start.
    EXPECT_EQ(decode(R"({"text": "\ufeffx"})").text, QString(QChar(0xFEFF)) + QLatin1Char('x'));
    EXPECT_EQ(decode("{\"text\": \"\xEF\xBB\xBFy\"}").text, QString(QChar(0xFEFF)) + QLatin1Char('y'));
    // A pair of escaped surrogates becomes one character beyond U+FFFF, and an escaped zero does
    // not end the text.
    EXPECT_EQ(decode(R"({"text": "\ud83d\ude00 \u0000 \/"})").text,
              QString::fromUtf8("\xF0\x9F\x98\x80 ") + QChar(0) + QStringLiteral(" /"));
}

TEST(JsonReadTest, TextOfEveryLengthWithCharactersOfEveryWidth)
{
    // Around the widths that the text is copied in, a character of one to four bytes (or a U+FEFF) at the
    // start, in the middle or at the end of plain text.
    const QString others[] = {QStringLiteral("\u00e9"), QStringLiteral("\u2b50"), QString::fromUtf8("\xF0\x9F\x98\x80"),
                              QString(QChar(0xFEFF))};
    // The lengths lie around 8, 16 and 32, with some longer ones, so a step of such a width ends
    // just before, at and just after the end of the text.
    for (int length : {1, 7, 8, 15, 16, 17, 31, 32, 33, 47, 64, 100}) {
        QString plain;
        for (int i = 0; i < length; ++i)
            plain.append(QChar(u'a' + i % 26));
        // Plain letters first: if this fails, the characters mixed in below are not the cause.
        EXPECT_EQ(Json::fromUtf8(plain.toUtf8()), plain);
        for (const QString &other : others) {
            // For a length of 1 the first three places are all 0; the repeats do no harm.
            for (int at : {0, length / 2, length - 1, length}) {
                QString text = plain;
                text.insert(at, other);
                SCOPED_TRACE(text.toStdString());
                // Checks the converter on its own. A leading U+FEFF has to survive here, which is
                // where it departs from QString::fromUtf8.
                EXPECT_EQ(Json::fromUtf8(text.toUtf8()), text);
                // The same text again by way of the writer and the parser.
                EXPECT_EQ(decode("{\"text\": " + Json::write(text) + "}").text, text);
            }
        }
    }
    // Four characters of three bytes each, then plain ASCII: the converter has to find its way
    // back to the simple case.
    EXPECT_EQ(Json::fromUtf8(QByteArrayView("\xE6\x98\x9F\xE3\x81\xAE\xE5\xB0\x8F\xE5\xBE\x84 of the night sky")),
              QString::fromUtf8("\xE6\x98\x9F\xE3\x81\xAE\xE5\xB0\x8F\xE5\xBE\x84 of the night sky"));

    // Bytes that are not UTF-8 never come from the parser; handed over directly they give what Qt gives: cut
    // sequences, stray continuation bytes, overlong forms, surrogates and code points beyond U+10FFFF.
    for (const char *bytes : {"\xC3", "a\xC3", "\xC3(", "\xE2\x82", "\xE2\x82x", "\x80", "\xC3\xA9\xFF",
                              "\xC0\xAF", "\xE0\x80\xAF", "\xF0\x80\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                              "\xF8\x88\x80\x80\x80", "plain text \xE2\xAD\x90 then \xE2 and more plain text"}) {
        SCOPED_TRACE(bytes);
        // Here Qt's own result is the yardstick, replacement characters and their number included.
        EXPECT_EQ(Json::fromUtf8(QByteArrayView(bytes)), QString::fromUtf8(bytes));
    }
}

TEST(JsonReadTest, TheTextsOfARecordReadAlikeHoweverManyItHas)
{
    struct Case
    {
        const char *json;
        QString text;
    };
    // Long enough to need memory of its own, unlike the short words in the table.
    const QString plain = QStringLiteral("a text long enough to be allocated");
    const Case cases[] = {
        {"null", QString()},
        {R"("")", QLatin1String("")},
        {R"("zip")", QStringLiteral("zip")},
        {R"("eightchr")", QStringLiteral("eightchr")},
        {R"("ninechars")", QStringLiteral("ninechars")},
        {R"("a text long enough to be allocated")", plain},
        {R"("\"quoted\" and \\ and \/ and \n")", QStringLiteral("\"quoted\" and \\ and / and \n")},
        {R"("\u00e9t\u00e9 \u2b50\u2b50 \ud83d\ude00 \u0000 end")",
         QStringLiteral("\u00e9t\u00e9 \u2b50\u2b50 ") + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral(" ")
             + QChar(0) + QStringLiteral(" end")},
        {"\"\xE6\x98\x9F\xE3\x81\xAE\xE5\xB0\x8F\xE5\xBE\x84\"", QString::fromUtf8("\xE6\x98\x9F\xE3\x81\xAE\xE5\xB0\x8F\xE5\xBE\x84")},
        {"\"\xEF\xBB\xBF leading mark\"", QString(QChar(0xFEFF)) + QStringLiteral(" leading mark")},
        {"\"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\"", QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80")},
    };
    // Each text alone, and beside every other one, before and after it, so that the texts before a long one may
    // have taken fewer units than bytes.
    for (const Case &first : cases) {
        // Eleven texts against eleven give 121 documents.
        for (const Case &second : cases) {
            // The first text appears twice, around the second, and the order c, a, b differs from
            // the declared one.
            const QByteArray json = QByteArray("{\"n\": 1, \"c\": ") + first.json + ", \"a\": " + second.json
                                    + ", \"b\": " + first.json + "}";
            SCOPED_TRACE(json.toStdString());
            auto read = Json::read<Texts>(json);
            ASSERT_TRUE(read.ok()) << read.error().toStdString();
            // Neighbours in one allocation must not overwrite each other's closing zero.
            for (const QString *text : {&read->a, &read->b, &read->c})
                EXPECT_TRUE(terminated(*text));
            EXPECT_EQ(read->c, first.text);
            // QString compares a null text equal to an empty one, so the comparison above cannot
            // tell them apart.
            EXPECT_EQ(read->c.isNull(), first.text.isNull());
            EXPECT_EQ(read->b, first.text);
            EXPECT_EQ(read->a, second.text);
            EXPECT_EQ(read->a.isNull(), second.text.isNull());
            EXPECT_EQ(read->n, 1);
        }
    }

    // Given twice, in another case, or next to unknown texts: the later value, the others untouched.
    auto twice = Json::read<Texts>(QByteArray(R"({"a": "the first long text", "x": "an unknown long text",
                                                 "A": "the later long text", "b": "another long text"})"));
    ASSERT_TRUE(twice.ok()) << twice.error().toStdString();
    // "A" is the same member as "a", so a text that already has its place is replaced after
    // another text was read past it.
    EXPECT_EQ(twice->a, QStringLiteral("the later long text"));
    EXPECT_EQ(twice->b, QStringLiteral("another long text"));
    // c was not given at all and stays null.
    EXPECT_TRUE(twice->c.isNull());
    EXPECT_TRUE(terminated(twice->a) && terminated(twice->b));

    // Empty texts given again and again between two long ones.
    auto empties = Json::read<Texts>(QByteArray(R"({"a": "", "a": "", "b": "a long text between", "a": "",
                                                   "c": "another long text", "a": "", "a": ""})"));
    ASSERT_TRUE(empties.ok()) << empties.error().toStdString();
    // The value given last is "", so a ends up empty but not null, and the long texts around it
    // keep their content.
    EXPECT_FALSE(empties->a.isNull());
    EXPECT_TRUE(empties->a.isEmpty());
    EXPECT_EQ(empties->b, QStringLiteral("a long text between"));
    EXPECT_EQ(empties->c, QStringLiteral("another long text"));
    EXPECT_TRUE(terminated(empties->b) && terminated(empties->c));

    // A text of several thousand characters between two shorter ones.
    const QString huge = QString(5000, QLatin1Char('h')) + QStringLiteral("\u00e9");
    // The long text is 5001 units. Those before and after it are short, so a size guessed from one
    // of them would not do for the next.
    auto sizes = Json::read<Texts>("{\"a\": \"a text before it\", \"b\": " + Json::write(huge)
                                   + ", \"c\": \"a text after it\"}");
    ASSERT_TRUE(sizes.ok()) << sizes.error().toStdString();
    EXPECT_EQ(sizes->a, QStringLiteral("a text before it"));
    EXPECT_EQ(sizes->b, huge);
    EXPECT_EQ(sizes->c, QStringLiteral("a text after it"));
    EXPECT_TRUE(terminated(sizes->a) && terminated(sizes->b) && terminated(sizes->c));

    // A wrong kind after texts already read fails as before, naming its member.
    auto wrong = Json::read<Texts>(QByteArray(R"({"a": "a long text read first", "b": "and a second one",
                                                 "c": 5})"));
    ASSERT_FALSE(wrong.ok());
    // Two texts were read by then; the failure has to let go of them and still name c.
    EXPECT_EQ(wrong.error(), QStringLiteral("$.c: expected a string, got a number"));
    // The opposite case: the failure comes before the first text is read, so there is nothing yet
    // to let go of.
    auto first = Json::read<Texts>(QByteArray(R"({"c": [], "a": "a long text never read", "b": "nor this one"})"));
    ASSERT_FALSE(first.ok());
    EXPECT_EQ(first.error(), QStringLiteral("$.c: expected a string, got an array"));

    // Inside a list, record after record.
    auto list = Json::read<QList<Texts>>(QByteArray(R"([{"a": "first record's a", "b": "first record's b"},
                                                       {"b": "second record's b", "c": "second record's c"}])"));
    ASSERT_TRUE(list.ok()) << list.error().toStdString();
    ASSERT_EQ(list->size(), 2);
    EXPECT_EQ(list->at(0).a, QStringLiteral("first record's a"));
    EXPECT_EQ(list->at(0).b, QStringLiteral("first record's b"));
    // A member missing from one record stays null and does not take the text of the record beside
    // it.
    EXPECT_TRUE(list->at(0).c.isNull());
    EXPECT_TRUE(list->at(1).a.isNull());
    EXPECT_EQ(list->at(1).b, QStringLiteral("second record's b"));
    EXPECT_EQ(list->at(1).c, QStringLiteral("second record's c"));
}

TEST(JsonReadTest, TextsReadTogetherChangeApart)
{
    const QByteArray json = R"({"a": "the first long text", "b": "the second long text", "c": "the third long text"})";
    auto read = Json::read<Texts>(json);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    Texts texts = read.take();
    // QString shares its data when copied, so texts and copy point at the same memory until one of
    // them changes.
    const Texts copy = texts;

    // Four ways of changing a text: growing it, writing through data(), shortening it, and giving
    // back spare memory. Each has to detach first, or the copy would change with it.
    texts.a.append(QStringLiteral(", longer"));
    texts.b.data()[0] = u'T';
    texts.c.resize(3);
    texts.c.squeeze();
    EXPECT_EQ(texts.a, QStringLiteral("the first long text, longer"));
    EXPECT_EQ(texts.b, QStringLiteral("The second long text"));
    EXPECT_EQ(texts.c, QStringLiteral("the"));
    // The copy still has all three originals, so neither the changes nor the squeeze reached the
    // shared memory.
    EXPECT_EQ(copy.a, QStringLiteral("the first long text"));
    EXPECT_EQ(copy.b, QStringLiteral("the second long text"));
    EXPECT_EQ(copy.c, QStringLiteral("the third long text"));
    // The element type is spelled out because the list mixes pointers to const and non-const
    // texts, from which no common type is deduced.
    for (const QString *text : std::initializer_list<const QString *>{&texts.a, &texts.b, &texts.c, &copy.a, &copy.b, &copy.c})
        EXPECT_TRUE(terminated(*text));

    // The last text left of its record grows, shrinks and is written to where it lies.
    QString last;
    {
        auto again = Json::read<Texts>(json);
        ASSERT_TRUE(again.ok());
        // The result dies at the end of this block. The text taken from it has to keep the memory
        // alive by itself.
        last = again->b;
    }
    last.append(QStringLiteral(" and more"));
    EXPECT_EQ(last, QStringLiteral("the second long text and more"));
    // Growing at the front matters as much as at the end: the space before this text belonged to
    // the one before it in the record.
    last.prepend(QStringLiteral(">> "));
    EXPECT_EQ(last, QStringLiteral(">> the second long text and more"));
    // Six characters are left, ">> the", and writing the first one gives "<> the".
    last.truncate(6);
    last.data()[0] = u'<';
    EXPECT_EQ(last, QStringLiteral("<> the"));
    EXPECT_TRUE(terminated(last));
}

TEST(JsonReadTest, IntegersAreRangeChecked)
{
    EXPECT_EQ(decode(R"({"count": 2147483647})").count, 2147483647);
    // Written as a subtraction because 2147483648 is no int literal, so negating it would not give
    // an int either.
    EXPECT_EQ(decode(R"({"count": -2147483648})").count, -2147483647 - 1);
    EXPECT_EQ(decode(R"({"count": "2147483647"})").count, 2147483647);
    EXPECT_EQ(decode(R"({"big": 9223372036854775807})").big, 9223372036854775807LL);
    EXPECT_EQ(decode(R"({"big": "-9223372036854775808"})").big, -9223372036854775807LL - 1);
    EXPECT_EQ(decode(R"({"maybe": -2147483648})").maybe, -2147483647 - 1);

    // One step past each limit, as a number and as text. The last one fits an unsigned 64-bit
    // integer but not the signed member.
    for (const char *json : {R"({"count": 2147483648})", R"({"count": -2147483649})", R"({"count": "2147483648"})",
                             R"({"maybe": 3000000000})", R"({"big": 9223372036854775808})",
                             R"({"big": "9223372036854775808"})", R"({"big": 18446744073709551615})"}) {
        SCOPED_TRACE(json);
        failure(json);
    }
}

TEST(JsonReadTest, MalformedDocumentsFail)
{
    // Empty input, commas at the end, comments, single quotes, bare names, leading zeros, text
    // after the value, a byte that is not UTF-8, a raw line break in a text, and an HTML page. The
    // unquoted 1e400 fails here, in the parser; in quotes it is an error of its member.
    for (const char *json : {"", "   ", "{", "}", "{\"count\": 1,}", "[1, 2,]", "{\"count\": 1 /* c */}",
                             "// c\n{}", "{'count': 1}", "{count: 1}", "{\"count\": 01}", "{\"count\": 1} x",
                             "{\"count\": NaN}", "{\"count\": 1e400}", "{\"text\": \"\xff\"}",
                             "{\"text\": \"a\nb\"}", "{\"text\": \"\\x\"}", "<html><body>500</body></html>"}) {
        SCOPED_TRACE(json);
        const QString error = failure(json);
        // This prefix sets broken syntax apart from a value of the wrong kind, whose message
        // begins with a path.
        EXPECT_TRUE(error.startsWith(QStringLiteral("invalid JSON"))) << error.toStdString();
    }
}

TEST(JsonReadTest, NestingDeeperThanSixtyFourLevelsFails)
{
    // Inside a member that the record does not even read: the limit is on the document.
    for (int depth : {1, 50, 63}) {
        SCOPED_TRACE(depth);
        // The object is a level of its own: 1 + 63 arrays = 64, the deepest that is still read.
        EXPECT_EQ(decode("{\"count\": 2, \"junk\": " + nested(depth) + "}").count, 2);
    }
    // One level more makes 65. The message names the limit.
    EXPECT_TRUE(failure("{\"count\": 2, \"junk\": " + nested(64) + "}").contains(QStringLiteral("64")));
    EXPECT_TRUE(failure("{\"junk\": " + nested(200) + "}").contains(QStringLiteral("64")));

    // The limit holds for the whole list reader, and again after the parser has grown for a large document.
    EXPECT_TRUE(Json::read<QList<Json::AnyValue>>(nested(64)).ok());
    // Here the outermost array is the list being read, so the bracket count is the depth: 64
    // passed above, 65 fails.
    EXPECT_TRUE(Json::read<QList<Json::AnyValue>>(nested(65)).failed());
    // 200000 characters, enough to make the parser enlarge its buffers; the limit must not grow or
    // get lost with them.
    const QByteArray padding = "{\"text\": \"" + QByteArray(200000, 'x') + "\", ";
    EXPECT_EQ(decode(padding + "\"junk\": " + nested(63) + "}").text.size(), 200000);
    // Again 65 levels, now behind the long text.
    failure(padding + "\"junk\": " + nested(64) + "}");
}

TEST(JsonReadTest, AByteOrderMarkAtTheStartIsSkipped)
{
    EXPECT_EQ(decode("\xEF\xBB\xBF{\"count\": 3}").count, 3);
    // One mark is skipped and no more. A second one, or one after a blank, stands where a value
    // should begin and is refused.
    failure("\xEF\xBB\xBF\xEF\xBB\xBF{\"count\": 3}");
    failure(" \xEF\xBB\xBF{\"count\": 3}");
}

// The parser reads a little past the end of what it is given. A document whose own allocation leaves it the room
// is read where it lies, with bytes after its end that a careless read would take for part of it; one with less
// room is copied first. Both read alike.
TEST(JsonReadTest, DocumentsReadAlikeWhateverRoomTheirBytesLeaveAfterThem)
{
    struct Case
    {
        const char *json;
        // The document as compact JSON; null where it must fail.
        const char *read;
    };
    // The second half is cut short on purpose: bytes lying after the end could complete these.
    // "tru" followed by an e would read as true, "[12" followed by ] as a list.
    const Case cases[] = {
        {"{\"count\": 12}", "{\"count\":12}"},
        {"[1, 23, 456]", "[1,23,456]"},
        {"{\"text\": \"a \\\"b\\\\\"}", "{\"text\":\"a \\\"b\\\\\"}"},
        {"\"text\"", "\"text\""},
        {"12", "12"},
        {"true", "true"},
        {"null", "null"},
        {"[12", nullptr},
        {"[1, 2", nullptr},
        {"{\"text\": \"abc", nullptr},
        {"tru", nullptr},
        {"[tru", nullptr},
        {"12 x", nullptr},
    };
    // No room, one byte too few, just enough and plenty: the switch between copying and reading in
    // place lies between the second and the third.
    for (const qsizetype room : {qsizetype(0), Json::InputPadding - 1, Json::InputPadding, qsizetype(200)}) {
        // Each fill would change some document if it were read: a 9 turns 12 into 129, a quote
        // closes a torn text, a backslash begins an escape.
        for (const char fill : {' ', '9', '"', '\\', 'e', ']'}) {
            for (const Case &c : cases) {
                SCOPED_TRACE(testing::Message() << c.json << " with " << room << " bytes of room, then " << fill);
                const QByteArray json(c.json);
                // The document, then its room filled and cut off again: the bytes stay in the allocation.
                QByteArray bytes;
                // All the space is reserved first, so the appends do not move the bytes and the
                // room ends up in the same block.
                bytes.reserve(json.size() + room);
                bytes.append(json);
                bytes.append(QByteArray(room, fill));
                bytes.chop(room);
                ASSERT_EQ(bytes, json);
                // Confirms that the set-up worked. Without it, all the cases could be going down
                // the copying path unnoticed.
                EXPECT_GE(Json::Detail::input(bytes).roomAfter, room);
                // Returns nothing, as an ASSERT inside a lambda requires; a failed one ends this
                // check and not the loops.
                const auto check = [&c](const Json::Result<Json::AnyValue> &result) {
                    if (c.read) {
                        ASSERT_FALSE(result.failed()) << result.error().toStdString();
                        // A null document gives a result without a value, so it has to be asked
                        // about before the value is used.
                        EXPECT_EQ(result.isNull() ? QByteArray("null") : result->json(), QByteArray(c.read));
                    } else {
                        EXPECT_TRUE(result.failed());
                    }
                };
                check(Json::read<Json::AnyValue>(bytes));
                // A view does not tell what block its bytes lie in, so it counts as having no room
                // and is the copying counterpart of the call above.
                check(Json::read<Json::AnyValue>(QByteArrayView(bytes)));
                const auto document = Json::Document::parse(bytes);
                // Parsing alone has to agree too. "null" is a good document here, although reading
                // it gives no value.
                EXPECT_EQ(document.ok(), c.read != nullptr);
            }
        }
    }
}

// Only the room after the bytes in their own block counts.
TEST(JsonReadTest, TheRoomAfterADocumentsBytesIsWhatTheirOwnBlockHoldsPastThem)
{
    QByteArray reserved;
    reserved.reserve(300);
    reserved.append("[1, 2]");
    // 300 bytes reserved less the 6 of the document; the block may be larger, hence at least.
    EXPECT_GE(Json::Detail::input(reserved).roomAfter, 300 - 6);
    // A copy shares the block and its room.
    const QByteArray shared = reserved;
    EXPECT_EQ(Json::Detail::input(shared).roomAfter, Json::Detail::input(reserved).roomAfter);
    // Bytes cut from the front leave the block's room at the end as it was, not larger.
    QByteArray cut = reserved;
    // Gives cut a block of its own, so the room is measured on the same block before and after the
    // removal.
    cut.detach();
    const qsizetype before = Json::Detail::input(cut).roomAfter;
    cut.remove(0, 3);
    EXPECT_LE(Json::Detail::input(cut).roomAfter, before);
    const char raw[] = "[1, 2]";
    // Memory that the QByteArray does not own offers no room, whatever lies behind it.
    EXPECT_EQ(Json::Detail::input(QByteArray::fromRawData(raw, 6)).roomAfter, 0);
    EXPECT_EQ(Json::Detail::input(QByteArrayView(raw)).roomAfter, 0);
    // An empty array has no block to count in.
    EXPECT_EQ(Json::Detail::input(QByteArray()).roomAfter, 0);
}

TEST(JsonReadTest, TheNullDocumentGivesNoValueWhereTheTypeCanBeEmpty)
{
    // A null document is neither a value nor a failure where the type has an empty state; the
    // blanks around it in the next line do not matter.
    EXPECT_TRUE(Json::read<Sample>(QByteArrayView("null")).isNull());
    EXPECT_TRUE(Json::read<QList<Chapter>>(QByteArrayView(" null ")).isNull());
    EXPECT_TRUE(Json::read<QString>(QByteArrayView("null")).isNull());
    EXPECT_TRUE(Json::read<std::optional<int>>(QByteArrayView("null")).isNull());
    // int and bool have no empty state, so the same document is an error for them.
    EXPECT_TRUE(Json::read<int>(QByteArrayView("null")).failed());
    EXPECT_TRUE(Json::read<bool>(QByteArrayView("null")).failed());
}

TEST(JsonReadTest, TheRootMustBeOfTheExpectedKind)
{
    // An object with an error text where a list was expected is refused with both kinds named, not
    // taken for an empty list.
    auto list = Json::read<QList<Chapter>>(QByteArrayView(R"({"operation": "x", "error": "no"})"));
    EXPECT_EQ(list.error(), QStringLiteral("$: expected an array, got an object"));
    EXPECT_TRUE(Json::read<Sample>(QByteArrayView("[]")).failed());
    EXPECT_TRUE(Json::read<Sample>(QByteArrayView("\"text\"")).failed());
    // The root need not be a record: a bare number or a list of texts is read the same way.
    EXPECT_EQ(Json::read<int>(QByteArrayView("12")).value(), 12);
    EXPECT_EQ(Json::read<QStringList>(QByteArrayView(R"(["a","b"])")).value(),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(JsonReadTest, AFailureLeavesNothingPartlyRead)
{
    auto result = Json::read<QList<Chapter>>(QByteArrayView(R"([{"page": 1}, {"page": 2}, {"page": false}])"));
    // Two good entries come before the bad one, and still there is no list of two: the result is a
    // failure as a whole.
    EXPECT_FALSE(result.ok());
    // The path counts from 0, so the third entry is $[2].
    EXPECT_EQ(result.error(), QStringLiteral("$[2].page: expected a 32-bit integer, got a boolean"));
}

TEST(JsonReadTest, ReadsPartsOfAParsedDocument)
{
    auto document = Json::Document::parse(QByteArrayView(R"({"kind": "toc", "entries": [{"name": "a", "page": 2}]})"));
    ASSERT_TRUE(document.ok()) << document.error().toStdString();
    QString kind;
    QList<Chapter> chapters;
    // Walks the members by hand and converts just the parts that are wanted, one with toString()
    // and one with read() on the value.
    for (const Json::Member member : document->root().members()) {
        if (member.key == "kind")
            kind = member.value.toString();
        else if (member.key == "entries")
            chapters = Json::read<QList<Chapter>>(member.value).take();
    }
    EXPECT_EQ(kind, QStringLiteral("toc"));
    ASSERT_EQ(chapters.size(), 1);
    EXPECT_EQ(chapters[0].page, 2);

    // The document stays valid when moved.
    Json::Document moved = document.take();
    // The root now comes from the new owner, and both members can still be reached.
    EXPECT_EQ(moved.root().size(), 2);

    EXPECT_TRUE(Json::Document::parse(QByteArrayView("{,}")).failed());
}

TEST(JsonReadTest, ReadIntoKeepsWhatTheDocumentLacks)
{
    // The record is filled beforehand, so members that the document does not mention can be told
    // from members set to their defaults.
    Sample s;
    s.count = 5;
    s.text = QStringLiteral("kept");
    // readInto() returns the error text, so an empty one means success. "TEXT" finds text here
    // just as in read().
    EXPECT_EQ(Json::readInto(QByteArrayView(R"({"flag": true, "TEXT": "new"})"), s), QString());
    EXPECT_TRUE(s.flag);
    // Not in the document, so the 5 from before stays; read() would have given a fresh record.
    EXPECT_EQ(s.count, 5);
    EXPECT_EQ(s.text, QStringLiteral("new"));

    EXPECT_FALSE(Json::readInto(QByteArrayView("[]"), s).isEmpty());
    // Unlike read(), which reports a null document as a result without a value, this is an error:
    // there is a record to fill and nothing to fill it with. What the record holds after a failure
    // is not checked.
    EXPECT_FALSE(Json::readInto(QByteArrayView("null"), s).isEmpty());
    EXPECT_FALSE(Json::readInto(QByteArrayView("{\"count\": \"x\"}"), s).isEmpty());
}
