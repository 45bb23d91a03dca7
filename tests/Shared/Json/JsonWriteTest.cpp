/*
 * Pins the exact bytes the JSON writer produces and checks that reading them back restores the
 * same values. Small records declare their members through jsonFields(), which drives both
 * directions, and the tests pass them to Json::write, Json::tryWrite and Json::read.
 * filledSample() sets the members to telling values and expectSameSample() compares two samples
 * after a round trip. Where a value has no JSON form, tryWrite reports an error and write returns
 * an empty array.
 */
#include "tests/Shared/Json/JsonTestRecords.h"

#include "Shared/Converters/HtmlEncodingConverter.h"
#include "Shared/Json/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Tavrel::Testing;
using Tavrel::Shared::Models::Order;
using Tavrel::Shared::Models::Tab;
using Tavrel::Shared::Models::Version;
namespace Json = Tavrel::Shared::Json;

namespace {

struct Number
{
    double value = 0;

    static const Json::Fields<Number> &jsonFields()
    {
        static const Json::Fields<Number> fields{Json::field("value", &Number::value)};
        return fields;
    }
};

struct Base
{
    QString id;
    int weight = 0;
};

// A derived record may name a base member directly, in any position.
struct Derived : Base
{
    bool extra = false;

    static const Json::Fields<Derived> &jsonFields()
    {
        // The order here is the order of output, whatever the order of declaration in the two
        // structs. Keys are written with the case given, while a read matches them without regard
        // to case, so "weight" and "ID" find their members too.
        static const Json::Fields<Derived> fields{
            Json::field("extra", &Derived::extra),
            Json::field("id", &Base::id),
            Json::field("Weight", &Base::weight),
        };
        return fields;
    }
};

struct Decoded
{
    QString name;
    int count = 0;

    static const Json::Fields<Decoded> &jsonFields()
    {
        static const Json::Fields<Decoded> fields{
            Json::field("count", &Decoded::count),
            Json::field("name", &Decoded::name, Tavrel::Shared::Converters::HtmlEncodingConverter{}),
        };
        return fields;
    }
};

// Accessors instead of data members, as a QObject record would have.
class Accessed
{
public:
    [[nodiscard]] const QString &label() const { return m_label; }
    void setLabel(const QString &label)
    {
        m_label = label;
        // Lets a test tell that the reader went through the setter, and how often, which the label
        // alone would not show.
        ++m_sets;
    }
    [[nodiscard]] int sets() const { return m_sets; }

    static const Json::Fields<Accessed> &jsonFields()
    {
        static const Json::Fields<Accessed> fields{Json::property("label", &Accessed::label, &Accessed::setLabel)};
        return fields;
    }

private:
    QString m_label;
    int m_sets = 0;
};

// A QObject record cannot be copied: it travels behind std::shared_ptr and fills through its setters.
class ObjectRecord : public QObject
{
public:
    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    QList<std::shared_ptr<Chapter>> chapters;
    // An empty optional stands for a list that was absent or not set, an engaged one for a list
    // that was sent, even with no elements.
    std::optional<QList<Chapter>> maybeList;

    static const Json::Fields<ObjectRecord> &jsonFields()
    {
        static const Json::Fields<ObjectRecord> fields{
            Json::property("name", &ObjectRecord::name, &ObjectRecord::setName),
            Json::field("chapters", &ObjectRecord::chapters),
            Json::field("maybeList", &ObjectRecord::maybeList),
        };
        return fields;
    }

private:
    QString m_name;
};

// Values are picked so that a lossy step shows: maybe is 0 rather than empty, big lies below the
// 32-bit minimum of -2147483648, names holds both a null and an empty string, and the text mixes
// characters that need escaping with one outside the BMP.
Sample filledSample()
{
    Sample s;
    s.flag = true;
    s.count = -5;
    s.big = -9000000000LL;
    s.ratio = 0.1;
    s.maybe = 0;
    s.text = QStringLiteral("«Ünïcode» <b>&'+` \"quote\" \\ tab\t😀");
    s.when = QDateTime(QDate(2021, 2, 3), QTime(4, 5, 6, 70), Qt::UTC);
    s.version = Version(0, 9, 81);
    s.maybeVersion = Version(1, 2);
    s.names = {QStringLiteral("a"), QString(), QStringLiteral("")};
    s.chapters = {Chapter{QStringLiteral("One"), 1}, Chapter{QString(), 7}};
    s.counts = {{QStringLiteral("UpperKey"), 1}, {QStringLiteral("lower"), 2}};
    s.notes = {{Version(0, 9, 40), QStringLiteral("x")}, {Version(0, 9, 40, 1), QStringLiteral("y")}};
    s.tab = Tab::Bookmarks;
    s.order = Order::Descending;
    s.chapter = Chapter{QStringLiteral("c"), 2};
    s.maybeChapter = Chapter{QStringLiteral("m"), 3};
    s.sharedChapter = std::make_shared<Chapter>(Chapter{QStringLiteral("s"), 4});
    s.any = Json::AnyValue::fromJson(R"({"k":[1,2.5,"t",null,true]})");
    s.anyList = {Json::AnyValue::fromJson("1"), Json::AnyValue(), Json::AnyValue::fromJson("\"x\"")};
    s.hidden = QStringLiteral("never written");
    s.sparse = QStringLiteral("present");
    return s;
}

// An ASSERT here leaves this helper only; the calling test goes on. hidden is not compared,
// because it is meant to differ after a round trip.
void expectSameSample(const Sample &a, const Sample &b)
{
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_EQ(a.count, b.count);
    EXPECT_EQ(a.big, b.big);
    EXPECT_EQ(a.ratio, b.ratio);
    EXPECT_EQ(a.maybe, b.maybe);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.when, b.when);
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.maybeVersion, b.maybeVersion);
    EXPECT_EQ(a.names, b.names);
    ASSERT_EQ(a.names.size(), b.names.size());
    // QString's == treats null and empty as equal, so the null state needs a comparison of its
    // own.
    for (qsizetype i = 0; i < a.names.size(); ++i)
        EXPECT_EQ(a.names[i].isNull(), b.names[i].isNull());
    ASSERT_EQ(a.chapters.size(), b.chapters.size());
    for (qsizetype i = 0; i < a.chapters.size(); ++i) {
        EXPECT_EQ(a.chapters[i].name, b.chapters[i].name);
        EXPECT_EQ(a.chapters[i].name.isNull(), b.chapters[i].name.isNull());
        EXPECT_EQ(a.chapters[i].page, b.chapters[i].page);
    }
    EXPECT_EQ(a.counts, b.counts);
    EXPECT_EQ(a.notes, b.notes);
    EXPECT_EQ(a.tab, b.tab);
    EXPECT_EQ(a.order, b.order);
    EXPECT_EQ(a.chapter.name, b.chapter.name);
    // Only presence is compared here; the chapter's own members are covered by the caller, which
    // writes the sample again and compares the text.
    EXPECT_EQ(a.maybeChapter.has_value(), b.maybeChapter.has_value());
    EXPECT_EQ(bool(a.sharedChapter), bool(b.sharedChapter));
    if (a.sharedChapter && b.sharedChapter) {
        EXPECT_EQ(a.sharedChapter->page, b.sharedChapter->page);
    }
    EXPECT_EQ(a.any, b.any);
    EXPECT_EQ(a.anyList, b.anyList);
    EXPECT_EQ(a.sparse, b.sparse);
}

} // namespace

TEST(JsonWriteTest, WritesMembersInDeclaredOrderWithNulls)
{
    // tab is written by name and order by number. hidden and sparse do not appear: the first takes
    // no part in JSON, the second is left out while null, unlike text, which is written as null.
    EXPECT_EQ(Json::write(Sample()),
              QByteArray(R"({"flag":false,"count":0,"big":0,"ratio":0,"maybe":null,"text":null,"when":null,)"
                         R"("version":"0.0","maybeVersion":null,"names":[],"chapters":[],"counts":{},"notes":{},)"
                         R"("tab":"Archives","order":0,"chapter":{"name":null,"page":0},"maybeChapter":null,)"
                         R"("sharedChapter":null,"any":null,"anyList":[]})"));
}

TEST(JsonWriteTest, WritesEveryKindOfMember)
{
    EXPECT_EQ(Json::write(filledSample()),
              QByteArray(R"({"flag":true,"count":-5,"big":-9000000000,"ratio":0.1,"maybe":0,)"
                         R"("text":"\u00AB\u00DCn\u00EFcode\u00BB \u003Cb\u003E\u0026\u0027\u002B\u0060 \u0022quote\u0022 \\ tab\t\uD83D\uDE00",)"
                         R"("when":"2021-02-03T04:05:06.07Z","version":"0.9.81","maybeVersion":"1.2",)"
                         R"("names":["a",null,""],"chapters":[{"name":"One","page":1},{"name":null,"page":7}],)"
                         R"("counts":{"UpperKey":1,"lower":2},"notes":{"0.9.40":"x","0.9.40.1":"y"},)"
                         R"("tab":"Bookmarks","order":1,"chapter":{"name":"c","page":2},)"
                         R"("maybeChapter":{"name":"m","page":3},"sharedChapter":{"name":"s","page":4},)"
                         R"("any":{"k":[1,2.5,"t",null,true]},"anyList":[1,null,"x"],"sparse":"present"})"));
}

TEST(JsonWriteTest, WritesIndentedByTwoBlanks)
{
    Sample s;
    s.chapters = {Chapter{QStringLiteral("a"), 1}};
    s.counts = {{QStringLiteral("k"), 3}};
    s.any = Json::AnyValue::fromJson(R"({"x":[1,{}],"y":[]})");
    // Empty lists and objects stay on one line as [] and {}, while a filled one puts each element
    // on a line of its own, two blanks deeper than its parent.
    const QByteArray text = Json::write(s, true);
    EXPECT_TRUE(text.startsWith("{\n  \"flag\": false,\n  \"count\": 0,\n"));
    EXPECT_TRUE(text.contains("\n  \"names\": [],\n  \"chapters\": [\n    {\n      \"name\": \"a\",\n"
                              "      \"page\": 1\n    }\n  ],\n  \"counts\": {\n    \"k\": 3\n  },\n"
                              "  \"notes\": {},\n"));
    EXPECT_TRUE(text.contains("\n  \"any\": {\n    \"x\": [\n      1,\n      {}\n    ],\n    \"y\": []\n  },\n"));
    EXPECT_TRUE(text.endsWith("\n  \"anyList\": []\n}"));
    EXPECT_EQ(Json::write(QList<int>{}, true), QByteArray("[]"));
    EXPECT_EQ(Json::write(QList<int>{1, 2}, true), QByteArray("[\n  1,\n  2\n]"));
}

TEST(JsonWriteTest, EscapesEverythingButPrintableAscii)
{
    struct Case
    {
        QString text;
        const char *json;
    };
    const Case cases[] = {
        {QStringLiteral("plain text 123 ~!@#$%^*()_-=[]{}|;:,./?"), R"("plain text 123 ~!@#$%^*()_-=[]{}|;:,./?")"},
        {QStringLiteral("\"\\"), R"("\u0022\\")"},
        {QStringLiteral("\n\r\t\b\f"), R"("\n\r\t\b\f")"},
        {QString(QChar(0)) + QChar(0x1f) + QChar(0x7f), R"("\u0000\u001F\u007F")"},
        {QStringLiteral("<>&'+`"), R"("\u003C\u003E\u0026\u0027\u002B\u0060")"},
        {QStringLiteral("é€"), R"("\u00E9\u20AC")"},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), R"("\uD83D\uDE00")"},
        {QString(QChar(0xFEFF)), R"("\uFEFF")"},
        // A lone surrogate has no UTF-8 form.
        {QString(QChar(0xD800)) + QLatin1Char('x'), R"("\uFFFDx")"},
        {QString(), "null"},
        {QStringLiteral(""), R"("")"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const QByteArray written = Json::write(c.text);
        EXPECT_EQ(written, QByteArray(c.json));
        // The round trip leaves out the null string and the lone surrogate; the latter has already
        // become U+FFFD and could not compare equal. The emoji is still checked, as its high
        // surrogate is U+D83D and not U+D800.
        if (c.text.isNull() || c.text.contains(QChar(0xD800)))
            continue;
        auto back = Json::read<QString>(written);
        ASSERT_TRUE(back.ok()) << back.error().toStdString();
        EXPECT_EQ(back.value(), c.text);
    }
}

TEST(JsonWriteTest, WritesNumbersAsNumbers)
{
    struct Case
    {
        double value;
        const char *json;
    };
    // Whole values lose their fraction part, and the others need enough digits to read back as the
    // same double, as the exact comparison below demands. 5e-324 is the smallest positive double.
    const Case cases[] = {{7.0, "7"}, {0.1, "0.1"}, {-0.5, "-0.5"}, {1e300, "1e+300"}, {3000000000.0, "3000000000"},
                          {1.0 / 3.0, "0.3333333333333333"}, {5e-324, "5e-324"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(Json::write(Number{c.value}), QByteArray("{\"value\":") + c.json + "}");
        EXPECT_EQ(Json::read<Number>(Json::write(Number{c.value}))->value, c.value);
    }
    EXPECT_EQ(Json::write(qint64(-9223372036854775807LL - 1)), QByteArray("-9223372036854775808"));
}

TEST(JsonWriteTest, AValueWithoutJsonFormFailsTheWrite)
{
    // JSON has no notation for NaN or infinity, so the whole write fails instead of putting out a
    // null or a bare word.
    for (double value : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        auto result = Json::tryWrite(Number{value});
        EXPECT_TRUE(result.failed());
        EXPECT_TRUE(Json::write(Number{value}).isEmpty());
    }

    Sample deep;
    // The sample object itself takes one level, so 63 arrays inside it reach exactly 64 and pass,
    // while 64 arrays make 65 and fail with an error that names the limit.
    deep.any = Json::AnyValue::fromJson(QByteArray(63, '[') + QByteArray(63, ']'));
    EXPECT_TRUE(Json::tryWrite(deep).ok());
    deep.any = Json::AnyValue::fromJson(QByteArray(64, '[') + QByteArray(64, ']'));
    EXPECT_TRUE(Json::tryWrite(deep).error().contains(QStringLiteral("64")));

    // Malformed text does not stop fromJson here; the failure comes out when the value is written.
    deep.any = Json::AnyValue::fromJson("{not json");
    EXPECT_TRUE(Json::tryWrite(deep).failed());

    // Text that no reader would take back is not written either.
    Sample far;
    // A five-digit year does not fit the four-digit form used for dates.
    far.when = QDateTime(QDate(12000, 1, 1), QTime(0, 0), Qt::UTC);
    EXPECT_TRUE(Json::tryWrite(far).failed());
}

TEST(JsonWriteTest, AMemberWhoseConverterOnlyReadsRefusesTheWrite)
{
    auto read = Json::read<Decoded>(QByteArrayView(R"({"name": "a&amp;b", "count": 2})"));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->name, QStringLiteral("a&b"));

    // count is declared first and could be written, yet the refusal of name fails the whole
    // record. write() then gives nothing at all, not half an object.
    auto written = Json::tryWrite(read.value());
    EXPECT_FALSE(written.ok());
    EXPECT_TRUE(written.error().contains(QStringLiteral("\"name\""))) << written.error().toStdString();
    EXPECT_TRUE(Json::write(read.value()).isEmpty());
}

TEST(JsonWriteTest, RoundTripKeepsEveryValue)
{
    const Sample original = filledSample();
    for (bool indented : {false, true}) {
        SCOPED_TRACE(indented);
        const QByteArray text = Json::write(original, indented);
        ASSERT_FALSE(text.isEmpty());
        auto back = Json::read<Sample>(text);
        ASSERT_TRUE(back.ok()) << back.error().toStdString();
        expectSameSample(original, back.value());
        EXPECT_TRUE(back->hidden.isNull());
        EXPECT_FALSE(text.contains("hidden"));
        // Writing the result again must give the same bytes, which also checks the parts that
        // expectSameSample() does not compare in full.
        EXPECT_EQ(Json::write(back.value(), indented), text);
    }

    Sample sparse = filledSample();
    sparse.sparse = QString();
    EXPECT_FALSE(Json::write(sparse).contains("sparse")) << "omitted while null";
}

TEST(JsonWriteTest, BaseMembersAndAccessorsTakePartLikeOwnMembers)
{
    Derived derived;
    derived.extra = true;
    derived.id = QStringLiteral("d");
    derived.weight = 4;
    EXPECT_EQ(Json::write(derived), QByteArray(R"({"extra":true,"id":"d","Weight":4})"));
    auto back = Json::read<Derived>(QByteArrayView(R"({"weight": 9, "ID": "e"})"));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->weight, 9);
    EXPECT_EQ(back->id, QStringLiteral("e"));

    Accessed accessed;
    // readInto fills an existing object and returns the error text, which is empty on success.
    EXPECT_EQ(Json::readInto(QByteArrayView(R"({"label": "via setter"})"), accessed), QString());
    EXPECT_EQ(accessed.label(), QStringLiteral("via setter"));
    EXPECT_EQ(accessed.sets(), 1);
    EXPECT_EQ(Json::write(accessed), QByteArray(R"({"label":"via setter"})"));
}

TEST(JsonWriteTest, EnumerationsByNameFallBackToTheirNumber)
{
    Sample s;
    // 99 has no name in Tab, so it is written as a bare number in place of the string. The reader
    // accepts both forms and keeps an unknown number as it is.
    s.tab = static_cast<Tab>(99);
    s.order = static_cast<Order>(5);
    const QByteArray text = Json::write(s);
    EXPECT_TRUE(text.contains(R"("tab":99,"order":5)")) << text.toStdString();
    auto back = Json::read<Sample>(text);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(int(back->tab), 99);
    EXPECT_EQ(int(back->order), 5);
}

TEST(JsonWriteTest, ObjectRecordsTravelBehindSharedPointers)
{
    // A null in the array becomes an empty pointer, both for records and for chapters inside them,
    // so positions and sizes stay as they were sent.
    auto read = Json::read<QList<std::shared_ptr<ObjectRecord>>>(
        QByteArrayView(R"([{"name": "first", "chapters": [{"page": 1}, null]}, null, {"maybeList": []}])"));
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    const auto &records = read.value();
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0]->name(), QStringLiteral("first"));
    ASSERT_EQ(records[0]->chapters.size(), 2);
    EXPECT_EQ(records[0]->chapters[0]->page, 1);
    EXPECT_FALSE(records[0]->chapters[1]);
    EXPECT_FALSE(records[0]->maybeList.has_value()) << "an absent list is told apart from an empty one";
    EXPECT_FALSE(records[1]);
    ASSERT_TRUE(records[2]->maybeList.has_value());
    EXPECT_TRUE(records[2]->maybeList->isEmpty());

    // Members the input left out are written as null, such as the name of the first chapter, and
    // an empty optional becomes null where an engaged empty list becomes [].
    EXPECT_EQ(Json::write(records),
              QByteArray(R"([{"name":"first","chapters":[{"name":null,"page":1},null],"maybeList":null},null,)"
                         R"({"name":null,"chapters":[],"maybeList":[]}])"));
}
