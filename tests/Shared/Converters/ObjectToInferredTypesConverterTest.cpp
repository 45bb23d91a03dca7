/*
 * Checks a converter that picks a QVariant's type from the JSON alone, and the settings reader and
 * writer that handle a whole map of values. Numbers, flags and text become plain values, text in
 * an ISO date form becomes a QDateTime, containers stay as Json::AnyValue and null becomes an
 * invalid QVariant. Because only the JSON decides, a written value can come back as another type.
 */
#include "tests/Shared/Converters/ConverterTestSupport.h"

#include "Shared/Converters/ObjectToInferredTypesConverter.h"
#include "Shared/Json/AnyValue.h"
#include "Shared/Json/Json.h"
#include "Shared/Models/Enums.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QPoint>

#include <gtest/gtest.h>

using namespace Tavrel::Testing;
using Tavrel::Shared::Converters::ObjectToInferredTypesConverter;
namespace Json = Tavrel::Shared::Json;

namespace {

// ASSERT cannot be used in a function that returns a value, so a refused input is reported with
// EXPECT and yields an invalid QVariant, the same result as null.
QVariant infer(const char *json)
{
    const auto read = convert<ObjectToInferredTypesConverter, QVariant>(json);
    EXPECT_TRUE(read.value.has_value()) << read.error.toStdString();
    return read.value.value_or(QVariant());
}

} // namespace

TEST(ObjectToInferredTypesConverterTest, TheJsonDecidesTheType)
{
    struct Case
    {
        const char *json;
        QMetaType type;
        QVariant expected;
    };
    // A whole number takes the first of int, qlonglong and double whose range covers it:
    // 3000000000 is above 2147483647 and becomes a qlonglong, 18446744073709551615 is above the
    // signed 64-bit maximum and becomes a double. A point or an exponent makes a double at once,
    // so 7.0 is not an int. The two minimum values are written as a subtraction because their
    // positive literals would not fit the type.
    const Case cases[] = {
        {"7", QMetaType::fromType<int>(), 7},
        {"-2147483648", QMetaType::fromType<int>(), -2147483647 - 1},
        {"3000000000", QMetaType::fromType<qlonglong>(), qlonglong(3000000000LL)},
        {"-9223372036854775808", QMetaType::fromType<qlonglong>(), qlonglong(-9223372036854775807LL - 1)},
        {"18446744073709551615", QMetaType::fromType<double>(), 18446744073709551615.0},
        {"7.0", QMetaType::fromType<double>(), 7.0},
        {"1e3", QMetaType::fromType<double>(), 1000.0},
        {"-0.25", QMetaType::fromType<double>(), -0.25},
        {"true", QMetaType::fromType<bool>(), true},
        {"false", QMetaType::fromType<bool>(), false},
        {R"("text")", QMetaType::fromType<QString>(), QStringLiteral("text")},
        {R"("")", QMetaType::fromType<QString>(), QStringLiteral("")},
        {R"("2020-09-13")", QMetaType::fromType<QDateTime>(), QDateTime(QDate(2020, 9, 13), QTime(0, 0))},
        {R"("2020-09-13T12:26:40Z")", QMetaType::fromType<QDateTime>(),
         QDateTime(QDate(2020, 9, 13), QTime(12, 26, 40), Qt::UTC)},
        {R"("2020-09-13 12:26")", QMetaType::fromType<QString>(), QStringLiteral("2020-09-13 12:26")},
        {R"("1600000000")", QMetaType::fromType<QString>(), QStringLiteral("1600000000")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const QVariant value = infer(c.json);
        // QVariant compares numbers across types, so 7 would equal 7.0; the type needs its own
        // check.
        EXPECT_EQ(value.metaType(), c.type) << value.metaType().name();
        EXPECT_EQ(value, c.expected);
    }
}

TEST(ObjectToInferredTypesConverterTest, ContainersAreKeptAndNullIsAbsent)
{
    const QVariant object = infer(R"({"a": [1, 2], "b": {"c": null}})");
    ASSERT_EQ(object.metaType(), QMetaType::fromType<Json::AnyValue>());
    // The container is kept as compact JSON, with the spaces of the input gone and the inner null
    // still there.
    EXPECT_EQ(object.value<Json::AnyValue>().json(), QByteArray(R"({"a":[1,2],"b":{"c":null}})"));
    EXPECT_EQ(object.value<Json::AnyValue>().toQJsonValue().toObject().value(QStringLiteral("a")).toArray().size(), 2);

    const QVariant array = infer(R"([1, "x"])");
    ASSERT_EQ(array.metaType(), QMetaType::fromType<Json::AnyValue>());
    EXPECT_TRUE(array.value<Json::AnyValue>().isArray());

    EXPECT_FALSE(infer("null").isValid());
}

TEST(ObjectToInferredTypesConverterTest, StoredTypesReadBackAsThemselves)
{
    struct Case
    {
        QVariant value;
        const char *json;
        QVariant readBack;
    };
    // readBack differs from value where JSON loses the type: 7.0 is written as 7 and returns as an
    // int, the enum value returns as the int 7, and date text returns as a QDateTime. Inner quotes
    // and é are written as escapes.
    const Case cases[] = {
        {true, "true", true},
        {42, "42", 42},
        {QStringLiteral("a \"b\" é"), R"("a \u0022b\u0022 \u00E9")", QStringLiteral("a \"b\" é")},
        {7.0, "7", 7},
        {2.5, "2.5", 2.5},
        {qlonglong(3000000000LL), "3000000000", qlonglong(3000000000LL)},
        {QStringLiteral("2020-09-13"), R"("2020-09-13")", QDateTime(QDate(2020, 9, 13), QTime(0, 0))},
        {QDateTime(QDate(2020, 9, 13), QTime(1, 2, 3), Qt::UTC), R"("2020-09-13T01:02:03Z")",
         QDateTime(QDate(2020, 9, 13), QTime(1, 2, 3), Qt::UTC)},
        {QVariant::fromValue(Tavrel::Shared::Models::Tab::Settings), "7", 7},
        {QVariant::fromValue(Json::AnyValue::fromJson("[1,{\"k\":true}]")), "[1,{\"k\":true}]",
         QVariant::fromValue(Json::AnyValue::fromJson("[1,{\"k\":true}]"))},
        {QVariant(), "null", QVariant()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const QByteArray written = convertBack<ObjectToInferredTypesConverter>(c.value);
        EXPECT_EQ(written, QByteArray(c.json));
        const QVariant back = infer(written.constData());
        EXPECT_EQ(back.metaType(), c.readBack.metaType());
        EXPECT_EQ(back, c.readBack);
    }
}

TEST(ObjectToInferredTypesConverterTest, ATypeWithoutJsonFormFailsTheWrite)
{
    for (const QVariant &value : {QVariant(QByteArray("raw")), QVariant(QStringList{QStringLiteral("a")}),
                                  QVariant(QPoint(1, 2))}) {
        SCOPED_TRACE(value.metaType().name());
        Json::Writer writer;
        ObjectToInferredTypesConverter::write(writer, value);
        EXPECT_TRUE(writer.failed());
        // A failed writer gives no bytes, so half-written JSON cannot be taken for a result.
        EXPECT_TRUE(writer.take().isEmpty());
    }
}

TEST(SettingsFileTest, ReadsAndWritesAWholeFile)
{
    // The input starts with a UTF-8 byte order mark, which the reader must accept.
    auto settings = Json::readSettings(QByteArrayView("\xEF\xBB\xBF" R"({"Theme": 2, "ProfileUID": "abc",
        "OpenBookmarksTab": true, "CacheTimestamp": 1735689600123, "Zoom": 1.25, "Since": "2024-01-02",
        "Window": {"w": 800}, "Gone": null, "Theme": 1})"));
    ASSERT_TRUE(settings.ok()) << settings.error().toStdString();
    const QVariantMap &values = settings.value();
    EXPECT_EQ(values.value(QStringLiteral("Theme")), QVariant(1)) << "a key given twice keeps the later value";
    EXPECT_EQ(values.value(QStringLiteral("ProfileUID")), QVariant(QStringLiteral("abc")));
    EXPECT_EQ(values.value(QStringLiteral("OpenBookmarksTab")), QVariant(true));
    EXPECT_EQ(values.value(QStringLiteral("CacheTimestamp")), QVariant(qlonglong(1735689600123LL)));
    EXPECT_EQ(values.value(QStringLiteral("Zoom")), QVariant(1.25));
    EXPECT_EQ(values.value(QStringLiteral("Since")).metaType(), QMetaType::fromType<QDateTime>());
    EXPECT_EQ(values.value(QStringLiteral("Window")).metaType(), QMetaType::fromType<Json::AnyValue>());
    // value() gives an invalid QVariant for a missing key too, so contains is what shows that the
    // null was kept.
    EXPECT_TRUE(values.contains(QStringLiteral("Gone")));
    EXPECT_FALSE(values.value(QStringLiteral("Gone")).isValid());

    auto written = Json::writeSettings(values);
    ASSERT_TRUE(written.ok()) << written.error().toStdString();
    // QVariantMap iterates in key order, so CacheTimestamp and Gone come first whatever their
    // place in the input.
    EXPECT_TRUE(written->startsWith("{\n  \"CacheTimestamp\": 1735689600123,\n  \"Gone\": null,\n"));
    EXPECT_FALSE(written->startsWith("\xEF\xBB\xBF"));
    auto again = Json::readSettings(written.value());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), values);
}

TEST(SettingsFileTest, NullIsEmptyAndOtherDocumentsFail)
{
    auto null = Json::readSettings(QByteArrayView("null"));
    ASSERT_TRUE(null.ok());
    EXPECT_TRUE(null->isEmpty());

    auto empty = Json::writeSettings(QVariantMap());
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.value(), QByteArray("{}"));

    // 1e400 is beyond the range of a double. The long whole number is within that range, yet it
    // must fail as well.
    for (const char *json : {"", "[]", "1", "{\"a\": 1,}", "{\"a\": 1e400}", "{\"a\": 100000000000000000000000}"}) {
        SCOPED_TRACE(json);
        EXPECT_TRUE(Json::readSettings(QByteArrayView(json)).failed());
    }

    // One value without a JSON form fails the whole write.
    EXPECT_TRUE(Json::writeSettings({{QStringLiteral("bytes"), QByteArray("x")}}).failed());
}
