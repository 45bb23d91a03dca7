/*
 * Pins down what the UI value converters give for ordinary, null, wrongly typed and malformed
 * input, both by direct calls and from inside a QML engine. Many tests run a table of rows through
 * a converter and print the offending value when a row fails. The inverting parameter, a text read
 * by ConverterTools::tryParseBool, recurs across the bool, text, range and emptiness converters,
 * so its parsing is checked first. The last two tests build small QML objects from inline source
 * and reach the converters by key, by property and by declaration. Tests that change the default
 * QLocale put it back before their checks, because that setting is shared by the whole process.
 */
#include "Shared/Models/Enums.h"
#include "Ui/Converters/ArchiveStyleConverter.h"
#include "Ui/Converters/BoolNegationConverter.h"
#include "Ui/Converters/BoolToObjectConverter.h"
#include "Ui/Converters/BoolToVisibilityConverter.h"
#include "Ui/Converters/ClearNewEnabledConverter.h"
#include "Ui/Converters/Converters.h"
#include "Ui/Converters/DoubleToObjectConverter.h"
#include "Ui/Converters/EmptyCollectionToObjectConverter.h"
#include "Ui/Converters/EmptyObjectToObjectConverter.h"
#include "Ui/Converters/EmptyStringToObjectConverter.h"
#include "Ui/Converters/EnumConverter.h"
#include "Ui/Converters/EnumToInt.h"
#include "Ui/Converters/FileSizeToFriendlyStringConverter.h"
#include "Ui/Converters/NotImplementedError.h"
#include "Ui/Converters/ObjectToBitmapImage.h"
#include "Ui/Converters/RatingConverter.h"
#include "Ui/Converters/StringToColorConverter.h"
#include "Ui/Converters/StringVisibilityConverter.h"
#include "Ui/Converters/TagNamespaceConverter.h"
#include "Ui/Extensions/ConverterTools.h"
#include "tests/Ui/Support/QmlHarness.h"

#include <QColor>
#include <QImage>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSet>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <stdexcept>

namespace Tavrel::Testing {
namespace {

using namespace Ui::Converters;
using Shared::Models::ArchiveStyle;
using Shared::Models::ClearNewMode;
using Ui::Extensions::ConverterTools;

// A valid variant that holds a null pointer, as opposed to QVariant(), which holds nothing at all.
// The tables list both, because a converter has to treat them alike although their meta types
// differ.
const QVariant null = QVariant::fromValue(nullptr);

// Turns a value into its type name and text for failure messages, so that the number 1 and the
// text "1" can be told apart.
std::string describe(const QVariant &value)
{
    // An invalid variant has no type name and the pointer is null, hence the fallback word. Types
    // without a text form add only an empty string after the name.
    return (QString::fromLatin1(value.metaType().name() ? value.metaType().name() : "invalid") + QLatin1Char(' ')
            + value.toString())
        .toStdString();
}

TEST(ConverterToolsTest, TryParseBoolReadsOnlyTrueAndFalseTexts)
{
    // Case and surrounding blanks are ignored, so "  True \t" counts as true, and a real bool
    // passes through. Anything else, "1" and "yes" included, gives false without an error, which
    // means a misspelt parameter leaves a converter not inverting.
    const struct
    {
        QVariant parameter;
        bool expected;
    } cases[] = {
        {QVariant(), false},
        {null, false},
        {QStringLiteral("true"), true},
        {QStringLiteral("TRUE"), true},
        {QStringLiteral("  True \t"), true},
        {QStringLiteral("false"), false},
        {QStringLiteral("yes"), false},
        {QStringLiteral("1"), false},
        {QString(), false},
        {true, true},
        {false, false},
    };
    for (const auto &test : cases)
        EXPECT_EQ(ConverterTools::tryParseBool(test.parameter), test.expected) << describe(test.parameter);
}

TEST(ConvertersTest, BoolToObjectPicksByTheValueAndTheInvertingParameter)
{
    BoolToObjectConverter converter;
    converter.setTrueValue(QStringLiteral("yes"));
    converter.setFalseValue(QStringLiteral("no"));
    // The value is first reduced to a bool, then flipped if the parameter reads as true. For null
    // with "tRuE", null counts as false, the flip makes it true, and the result is "yes". With
    // "nonsense" there is no flip, so true stays "yes".
    const struct
    {
        QVariant value;
        QVariant parameter;
        QString expected;
    } cases[] = {
        {true, {}, QStringLiteral("yes")},
        {false, {}, QStringLiteral("no")},
        {null, {}, QStringLiteral("no")},
        {QVariant(), {}, QStringLiteral("no")},
        // Only a bool counts: the text "true" and the number 1 are false.
        {QStringLiteral("true"), {}, QStringLiteral("no")},
        {1, {}, QStringLiteral("no")},
        {true, QStringLiteral("TRUE"), QStringLiteral("no")},
        {null, QStringLiteral("tRuE"), QStringLiteral("yes")},
        {false, QStringLiteral("True"), QStringLiteral("yes")},
        {true, QStringLiteral("False"), QStringLiteral("yes")},
        {true, QStringLiteral("nonsense"), QStringLiteral("yes")},
    };
    for (const auto &test : cases) {
        EXPECT_EQ(converter.convert(test.value, test.parameter), QVariant(test.expected))
            << describe(test.value) << " / " << describe(test.parameter);
    }
}

// The way back compares with the true value first and flips afterwards. With the parameter "true",
// "yes" is equal, gives true and is flipped to false; null is not equal, gives false and is
// flipped to true. The false value plays no part in the comparison.
TEST(ConvertersTest, BoolToObjectConvertsBackByEqualityWithTheTrueValue)
{
    BoolToObjectConverter converter;
    converter.setTrueValue(QStringLiteral("yes"));
    converter.setFalseValue(QStringLiteral("no"));
    EXPECT_EQ(converter.convertBack(QStringLiteral("yes")), QVariant(true));
    EXPECT_EQ(converter.convertBack(QStringLiteral("no")), QVariant(false));
    EXPECT_EQ(converter.convertBack(QStringLiteral("yes"), QStringLiteral("true")), QVariant(false));
    EXPECT_EQ(converter.convertBack(null), QVariant(false));
    EXPECT_EQ(converter.convertBack(null, QStringLiteral("true")), QVariant(true));

    // Null is never equal, not even to a null true value.
    BoolToObjectConverter nullTrue;
    // Two invalid variants compare equal under QVariant's own operator, so the converter has to
    // rule out null before it compares. Without that step an unset true value would turn null into
    // true.
    EXPECT_EQ(nullTrue.convertBack(QVariant()), QVariant(false));
}

TEST(ConvertersTest, VisibilityConvertersGiveBooleans)
{
    BoolToVisibilityConverter boolVisibility;
    EXPECT_EQ(boolVisibility.convert(true), QVariant(true));
    EXPECT_EQ(boolVisibility.convert(false), QVariant(false));
    EXPECT_EQ(boolVisibility.convert(true, QStringLiteral("True")), QVariant(false));
    EXPECT_EQ(boolVisibility.convertBack(true), QVariant(true));
    // The flip applies in both directions, so a round trip with the same parameter restores the
    // value: true converts to false, and false converts back to true.
    EXPECT_EQ(boolVisibility.convertBack(false, QStringLiteral("true")), QVariant(true));

    StringVisibilityConverter stringVisibility;
    EXPECT_EQ(stringVisibility.convert(QStringLiteral("text")), QVariant(true));
    EXPECT_EQ(stringVisibility.convert(QString()), QVariant(false));
    EXPECT_EQ(stringVisibility.convert(null), QVariant(false));
    // An empty text is not visible, and the parameter flips that to visible. This is how a view
    // shows a placeholder while a text is missing.
    EXPECT_EQ(stringVisibility.convert(QStringLiteral(""), QStringLiteral("true")), QVariant(true));
    EXPECT_THROW((void)stringVisibility.convertBack(true), NotImplementedError);
}

TEST(ConvertersTest, DoubleToObjectComparesWithTheBoundsThatAreSet)
{
    // NaN stands for a bound that is not set. Since comparisons with NaN are false, a converter
    // can't find out by comparing whether a bound exists and must test for NaN explicitly.
    const double unset = std::numeric_limits<double>::quiet_NaN();
    // Both bounds are exclusive, so with 1 and 5 the value 3 is inside while 1 and 5 are outside.
    // The "nonsense" and empty rows use the bounds -1 and 1 because the fallback 0 lies between
    // them, which tells a fallback to 0 from a rejection. The "1,500.5" row needs a current locale
    // that groups with commas and has a decimal point.
    const struct
    {
        double greaterThan;
        double lessThan;
        QVariant value;
        bool inRange;
    } cases[] = {
        // One is not greater than one.
        {1, unset, 0.0, false},
        {1, unset, 1.0, false},
        {1, unset, 2.0, true},
        {unset, 5, 4.999, true},
        {unset, 5, 5.0, false},
        {1, 5, 3.0, true},
        {1, 5, 5.0, false},
        {1, 5, 1.0, false},
        // Neither bound: nothing is in range.
        {unset, unset, 3.0, false},
        // NaN never is.
        {unset, 5, unset, false},
        // Not a double: read from its text (3 is "3"), in the current locale with group separators and
        // exponents; text that is no number counts as 0.
        {2, unset, 3, true},
        {2, unset, qint64(3), true},
        {2, unset, QStringLiteral("3"), true},
        {1000, unset, QStringLiteral("1,500.5"), true},
        {1000, unset, QStringLiteral("2e3"), true},
        {-1, 1, QStringLiteral("nonsense"), true},
        {-1, 1, QString(), true},
    };
    for (const auto &test : cases) {
        // A new converter for each row keeps the bounds of one row from leaking into the next.
        DoubleToObjectConverter converter;
        converter.setTrueValue(QStringLiteral("in"));
        converter.setFalseValue(QStringLiteral("out"));
        converter.setGreaterThan(test.greaterThan);
        converter.setLessThan(test.lessThan);
        const QString expected = test.inRange ? QStringLiteral("in") : QStringLiteral("out");
        const QString inverted = test.inRange ? QStringLiteral("out") : QStringLiteral("in");
        EXPECT_EQ(converter.convert(test.value).toString(), expected)
            << describe(test.value) << " in (" << test.greaterThan << ", " << test.lessThan << ")";
        // The parameter swaps the two results after the range test. A value that is out of range
        // because no bound is set, or because it is NaN, therefore gives the true value when
        // inverted.
        EXPECT_EQ(converter.convert(test.value, QStringLiteral("True")).toString(), inverted) << describe(test.value);
    }
}

TEST(ConvertersTest, DoubleToObjectGivesTheNullValueForNullAndDoesNotConvertBack)
{
    DoubleToObjectConverter converter;
    converter.setGreaterThan(1);
    // The null value is chosen before the bounds are looked at, and the inverting parameter does
    // not affect it, as the second check below shows.
    converter.setNullValue(QStringLiteral("none"));
    EXPECT_EQ(converter.convert(null), QVariant(QStringLiteral("none")));
    EXPECT_EQ(converter.convert(QVariant(), QStringLiteral("true")), QVariant(QStringLiteral("none")));
    // All values default to null.
    EXPECT_FALSE(DoubleToObjectConverter().convert(2.0).isValid());
    EXPECT_THROW((void)converter.convertBack(QStringLiteral("none")), NotImplementedError);
}

TEST(ConvertersTest, DoubleToObjectReadsTextInTheCurrentLocale)
{
    // A default-constructed QLocale is a copy of the current default, kept here so it can be
    // restored.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    DoubleToObjectConverter converter;
    converter.setTrueValue(true);
    converter.setFalseValue(false);
    // The narrow range from 1.4 to 1.6 accepts 1.5 only if the comma is read as a decimal
    // separator. Reading "1,5" as 15, or falling back to 0, would land outside.
    converter.setGreaterThan(1.4);
    converter.setLessThan(1.6);
    const bool text = converter.convert(QStringLiteral("1,5")).toBool();
    // Numbers are taken as they are, not through a text in another format.
    const bool number = converter.convert(1.5F).toBool();
    // The results are stored first and checked after this reset, so the German format is gone
    // before anything is reported and later tests that expect "1.5 KB" still see their own locale.
    QLocale::setDefault(previous);
    EXPECT_TRUE(text);
    EXPECT_TRUE(number);
}

TEST(ConvertersTest, BoolNegationIsTrueUnlessTheValueIsTrueBothWays)
{
    BoolNegationConverter converter;
    // Only a bool that is true negates to false. The text "true" and the number 1 are not bools,
    // so they count as not true and give true.
    const struct
    {
        QVariant value;
        bool expected;
    } cases[] = {
        {true, false}, {false, true}, {null, true}, {QVariant(), true}, {QStringLiteral("true"), true}, {1, true},
    };
    for (const auto &test : cases) {
        // The parameter is passed to show that it is ignored here: true still gives false, where
        // an inverting converter would have given true.
        EXPECT_EQ(converter.convert(test.value, QStringLiteral("true")), QVariant(test.expected)) << describe(test.value);
        EXPECT_EQ(converter.convertBack(test.value), QVariant(test.expected)) << describe(test.value);
    }
}

TEST(ConvertersTest, EmptinessTestsOfTheEmptyConverters)
{
    auto model = std::make_unique<QStandardItemModel>();
    // The models are owned here and the table below holds bare pointers to them, so they must be
    // declared before it and live until the loops are done.
    auto filledModel = std::make_unique<QStandardItemModel>();
    // The model takes ownership of the item it is given, so the plain new does not leak.
    filledModel->appendRow(new QStandardItem(QStringLiteral("row")));
    QObject plainObject;

    const struct
    {
        const char *name;
        QVariant value;
        // What the three converters are expected to say about the same value. The object test asks
        // only for null, so an empty text and the number 0 count as present. The string test adds
        // empty text. The collection test also counts things without elements as empty, such as a
        // number or a plain object, but takes a non-empty text as filled.
        bool objectEmpty;
        bool stringEmpty;
        bool collectionEmpty;
    } cases[] = {
        {"null", null, true, true, true},
        {"invalid", QVariant(), true, true, true},
        {"empty text", QString(), false, true, true},
        {"text", QStringLiteral("a"), false, false, false},
        {"number", 0, false, false, true},
        {"empty list", QVariantList(), false, false, true},
        {"list of one", QVariantList{1}, false, false, false},
        {"string list of one", QStringList{QStringLiteral("a")}, false, false, false},
        {"empty map", QVariantMap(), false, false, true},
        {"map of one", QVariantMap{{QStringLiteral("k"), 1}}, false, false, false},
        {"empty model", QVariant::fromValue<QObject *>(model.get()), false, false, true},
        {"model of one row", QVariant::fromValue<QObject *>(filledModel.get()), false, false, false},
        // An object is there (it has no text), and it is no collection.
        {"object", QVariant::fromValue(&plainObject), false, false, true},
        {"null object", QVariant::fromValue<QObject *>(nullptr), true, true, true},
    };

    EmptyObjectToObjectConverter object;
    EmptyStringToObjectConverter string;
    EmptyCollectionToObjectConverter collection;
    // The string and collection converters derive from the object converter, so one loop over base
    // pointers can set up all three. Both results must be set to different texts, or the table
    // could not tell an empty value from a filled one.
    for (EmptyObjectToObjectConverter *converter : std::initializer_list<EmptyObjectToObjectConverter *>{&object, &string, &collection}) {
        converter->setNotEmptyValue(QStringLiteral("full"));
        converter->setEmptyValue(QStringLiteral("empty"));
    }
    const auto shown = [](bool empty) { return QVariant(empty ? QStringLiteral("empty") : QStringLiteral("full")); };
    for (const auto &test : cases) {
        // Adds the row's name to failures inside this iteration, since the checks print no
        // description of their own.
        SCOPED_TRACE(test.name);
        EXPECT_EQ(object.convert(test.value), shown(test.objectEmpty));
        EXPECT_EQ(string.convert(test.value), shown(test.stringEmpty));
        EXPECT_EQ(collection.convert(test.value), shown(test.collectionEmpty));
        // The inverting parameter swaps the two.
        EXPECT_EQ(collection.convert(test.value, QStringLiteral("TRUE")), shown(!test.collectionEmpty));
    }
    for (EmptyObjectToObjectConverter *converter : std::initializer_list<EmptyObjectToObjectConverter *>{&object, &string, &collection})
        EXPECT_THROW((void)converter->convertBack(QStringLiteral("full")), NotImplementedError);
}

TEST(ConvertersTest, FileSizesInAFriendlyText)
{
    // Sizes are divided by 1024 per unit and shown with one decimal, except for plain bytes. The
    // unit is picked before rounding: 1048575 is still below 1048576, so it stays in KB, and
    // 1023.999 rounds to "1024.0 KB". In the same way the largest qint64, just under 8 times 2 to
    // the 60th, rounds up to "8.0 EB".
    const struct
    {
        QVariant value;
        // For unusable input this is a null QString inside a valid variant, not an invalid
        // variant; the two do not compare equal.
        QString expected;
    } cases[] = {
        {qint64(0), QStringLiteral("0 bytes")},
        {qint64(1023), QStringLiteral("1023 bytes")},
        {qint64(1024), QStringLiteral("1.0 KB")},
        {qint64(1536), QStringLiteral("1.5 KB")},
        {qint64(1048575), QStringLiteral("1024.0 KB")},
        {qint64(1047552), QStringLiteral("1023.0 KB")},
        {qint64(1048576), QStringLiteral("1.0 MB")},
        {qint64(1) << 30, QStringLiteral("1.0 GB")},
        {(qint64(5) << 40) + (qint64(1) << 39), QStringLiteral("5.5 TB")},
        {qint64(1) << 50, QStringLiteral("1.0 PB")},
        {qint64(1) << 60, QStringLiteral("1.0 EB")},
        {std::numeric_limits<qint64>::max(), QStringLiteral("8.0 EB")},
        // Other integer types, and the whole numbers QML hands over as doubles.
        {1536, QStringLiteral("1.5 KB")},
        {1536.0, QStringLiteral("1.5 KB")},
        // Anything else gives nothing.
        {1536.5, QString()},
        {QStringLiteral("1536"), QString()},
        {null, QString()},
        {true, QString()},
    };
    FileSizeToFriendlyStringConverter converter;
    for (const auto &test : cases)
        EXPECT_EQ(converter.convert(test.value), QVariant(test.expected)) << describe(test.value);
    EXPECT_THROW((void)converter.convertBack(QStringLiteral("1.0 KB")), NotImplementedError);
}

TEST(ConvertersTest, FileSizesFollowTheCurrentLocale)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Calls the static function directly, which shows that the separator is looked up at the time
    // of the call: 1536 / 1024 is 1.5, written "1,5" in German.
    const QString text = FileSizeToFriendlyStringConverter::friendlySize(1536);
    QLocale::setDefault(previous);
    EXPECT_EQ(text, QStringLiteral("1,5 KB"));
}

TEST(ConvertersTest, TagNamespacesAsHeadings)
{
    // Underscores become spaces and the first character is put in upper case. Nothing is trimmed:
    // "_x_" turns into " x ", whose first character is a space, so the x stays small. Null gives
    // an empty text, as an empty name does.
    TagNamespaceConverter converter;
    EXPECT_EQ(converter.convert(QStringLiteral("date_added")), QVariant(QStringLiteral("Date added")));
    EXPECT_EQ(converter.convert(QStringLiteral("artist")), QVariant(QStringLiteral("Artist")));
    EXPECT_EQ(converter.convert(QStringLiteral("_x_")), QVariant(QStringLiteral(" x ")));
    EXPECT_EQ(converter.convert(QStringLiteral("ölfarbe")), QVariant(QStringLiteral("Ölfarbe")));
    EXPECT_EQ(converter.convert(QString()), QVariant(QString()));
    EXPECT_EQ(converter.convert(null), QVariant(QString()));
    EXPECT_THROW((void)converter.convertBack(QStringLiteral("Date added")), NotImplementedError);
}

TEST(ConvertersTest, SettingEnumerationsComparedByMemberName)
{
    // The parameter names a member and the value is compared with it. The name must match exactly,
    // including case; an unknown or missing name throws instead of giving false, so a typo in the
    // markup can't pass for an option that is merely not selected.
    ClearNewEnabledConverter clearNew;
    EXPECT_EQ(clearNew.convert(QVariant::fromValue(ClearNewMode::Custom), QStringLiteral("Custom")), QVariant(true));
    // QML hands the setting over as its number.
    EXPECT_EQ(clearNew.convert(2, QStringLiteral("Custom")), QVariant(true));
    EXPECT_EQ(clearNew.convert(0, QStringLiteral("Custom")), QVariant(false));
    EXPECT_THROW((void)clearNew.convert(2, QStringLiteral("custom")), std::invalid_argument);
    EXPECT_THROW((void)clearNew.convert(2, QVariant()), std::invalid_argument);
    EXPECT_THROW((void)clearNew.convertBack(true, QStringLiteral("Custom")), NotImplementedError);

    ArchiveStyleConverter style;
    EXPECT_EQ(style.convert(QVariant::fromValue(ArchiveStyle::Compact), QStringLiteral("Compact")), QVariant(true));
    EXPECT_EQ(style.convert(1, QStringLiteral("Compact")), QVariant(false));
    // Only the bare member name is accepted; a name qualified with its enumeration is rejected
    // like an unknown one.
    EXPECT_THROW((void)style.convert(1, QStringLiteral("ArchiveStyle::Compact")), std::invalid_argument);
    // Converting back names the member whatever the value.
    EXPECT_EQ(style.convertBack(false, QStringLiteral("ThumbnailOnly")), QVariant::fromValue(ArchiveStyle::ThumbnailOnly));
    EXPECT_THROW((void)style.convertBack(true, QStringLiteral("Nothing")), std::invalid_argument);
}

TEST(ConvertersTest, EnumConverterAndEnumToInt)
{
    EnumConverter converter;
    // Compact has the value 2, which the number checks further down rely on.
    const QVariant compact = QVariant::fromValue(ArchiveStyle::Compact);
    EXPECT_EQ(converter.convert(compact, QStringLiteral("Compact")), QVariant(true));
    EXPECT_EQ(converter.convert(compact, QStringLiteral("Default")), QVariant(false));
    // A parameter of the wrong type, an undefined value and a number without a known enumeration
    // each give an invalid variant, while a text that names no member throws. Callers have to be
    // ready for both outcomes.
    EXPECT_FALSE(converter.convert(compact, 2).isValid()) << "a parameter that is no text";
    EXPECT_FALSE(converter.convert(QVariant::fromValue(static_cast<ArchiveStyle>(7)), QStringLiteral("Compact")).isValid())
        << "a value that is no defined member";
    EXPECT_FALSE(converter.convert(2, QStringLiteral("Compact")).isValid()) << "a number of no known enumeration";
    EXPECT_THROW((void)converter.convert(compact, QStringLiteral("compact")), std::invalid_argument);

    // A plain number carries no enumeration type, so the converter has to be told which one to
    // use; from here on 2 is understood as Compact. Taking the name from QMetaType keeps it
    // spelled as the type system knows it, namespaces included.
    converter.setEnumType(QString::fromLatin1(QMetaType::fromType<ArchiveStyle>().name()));
    EXPECT_EQ(converter.convert(2, QStringLiteral("Compact")), QVariant(true));
    EXPECT_EQ(converter.convertBack(true, QStringLiteral("ThumbnailOnly")), QVariant::fromValue(ArchiveStyle::ThumbnailOnly));
    EXPECT_FALSE(converter.convertBack(true, 1).isValid());

    EnumToInt toInt;
    EXPECT_EQ(toInt.convert(compact), QVariant(2));
    // Going to a number needs no setup, because the value brings its own type. Coming back from
    // one does, so this throws until the type is set on the next line.
    EXPECT_THROW((void)toInt.convertBack(2), std::invalid_argument) << "no target type";
    toInt.setEnumType(QString::fromLatin1(QMetaType::fromType<ClearNewMode>().name()));
    EXPECT_EQ(toInt.convertBack(1), QVariant::fromValue(ClearNewMode::Web));
}

TEST(ConvertersTest, RatingMatchesTheParameter)
{
    // The parameter text is read as a number before comparing, so 3.0 matches "3". A missing
    // parameter simply doesn't match, whereas a text that is no number throws.
    RatingConverter converter;
    EXPECT_EQ(converter.convert(3.0, QStringLiteral("3")), QVariant(true));
    EXPECT_EQ(converter.convert(2.5, QStringLiteral("2.5")), QVariant(true));
    EXPECT_EQ(converter.convert(3.0, QStringLiteral("4")), QVariant(false));
    EXPECT_EQ(converter.convert(3.0, QVariant()), QVariant(false));
    EXPECT_THROW((void)converter.convert(3.0, QStringLiteral("three")), std::invalid_argument);

    EXPECT_EQ(converter.convertBack(true, QStringLiteral("4")), QVariant(4.0));
    // An option being switched off must not supply a rating, so false gives NaN whatever the
    // parameter. NaN is not equal to itself, hence isnan instead of EXPECT_EQ.
    EXPECT_TRUE(std::isnan(converter.convertBack(false, QStringLiteral("4")).toDouble()));
}

TEST(ConvertersTest, ObjectToBitmapImagePassesImagesOnly)
{
    ObjectToBitmapImage converter;
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    // QImage equality compares the contents, so this holds whether the converter hands on the same
    // image data or a copy. A path given as text is not loaded and yields an invalid variant.
    EXPECT_EQ(converter.convert(image).value<QImage>(), image);
    EXPECT_FALSE(converter.convert(QStringLiteral("qrc:/image.png")).isValid());
    EXPECT_THROW((void)converter.convertBack(image), NotImplementedError);
}

TEST(ConvertersTest, StringToColorReadsHexFormsAndNamesAndWritesANameOrTheEightDigits)
{
    // Reading accepts three, four, six or eight hex digits, or a colour name in any case shown
    // here; other texts become black without throwing. In the short forms each digit is doubled,
    // so "#8f00" is alpha 88, red ff, green 00 and blue 00. Writing prefers a name where one fits,
    // so "#FF000000" becomes "Black", and otherwise gives alpha and colour in small hex digits.
    const struct
    {
        QString text;
        QString written; // what the colour read is stored as; black for a text that is no colour
    } cases[] = {
        {QStringLiteral("#ff0000"), QStringLiteral("Red")},
        {QStringLiteral("#80FF0000"), QStringLiteral("#80ff0000")},
        {QStringLiteral("#f00"), QStringLiteral("Red")},
        // Four digits are alpha first, like eight.
        {QStringLiteral("#8f00"), QStringLiteral("#88ff0000")},
        {QStringLiteral("#123456"), QStringLiteral("#ff123456")},
        {QStringLiteral("red"), QStringLiteral("Red")},
        {QStringLiteral("Black"), QStringLiteral("Black")},
        {QStringLiteral("#FF000000"), QStringLiteral("Black")},
        {QStringLiteral("transparent"), QStringLiteral("Transparent")},
        {QStringLiteral("#12345"), QStringLiteral("Black")},
        {QStringLiteral("#ggg"), QStringLiteral("Black")},
        {QStringLiteral("nocolour"), QStringLiteral("Black")},
        {QStringLiteral("#ff00ff00ff"), QStringLiteral("Black")},
        {QString(), QStringLiteral("Black")},
    };
    StringToColorConverter converter;
    for (const auto &test : cases) {
        SCOPED_TRACE(test.text.toStdString());
        // Declared outside the macro, because EXPECT_NO_THROW runs its statement in a block of its
        // own and the result is needed afterwards.
        QVariant colour;
        EXPECT_NO_THROW(colour = converter.convert(test.text));
        // Stops the test if the result is no colour, since writing it back would then say nothing.
        ASSERT_EQ(colour.metaType(), QMetaType::fromType<QColor>());
        const QVariant written = converter.convertBack(colour);
        EXPECT_EQ(written, QVariant(test.written));
        // What is written reads back as the same colour.
        EXPECT_EQ(converter.convert(written).value<QColor>().rgba(), colour.value<QColor>().rgba());
    }
}

TEST(ConvertersTest, MembersNotifyOnlyRealChanges)
{
    BoolToObjectConverter converter;
    // The spy must be connected before the first assignment, or that change would go uncounted.
    // The calls set 1 (signal), 1 again (none) and 1.0 (signal), which makes two. QVariant finds 1
    // and 1.0 equal, so the setter has to compare the types as well.
    QSignalSpy trueChanged(&converter, &BoolToObjectConverter::trueValueChanged);
    converter.setTrueValue(1);
    converter.setTrueValue(1);
    // Equal values of another type are another value: 1 and 1.0 show differently.
    converter.setTrueValue(1.0);
    EXPECT_EQ(trueChanged.count(), 2);

    DoubleToObjectConverter bounds;
    QSignalSpy lessChanged(&bounds, &DoubleToObjectConverter::lessThanChanged);
    // The bound starts out as NaN, so this is no change even though NaN differs from itself. Then
    // 3 signals, the second 3 doesn't, and going back to NaN signals again: two in all. A setter
    // using a plain comparison would signal on every NaN.
    bounds.setLessThan(std::numeric_limits<double>::quiet_NaN());
    bounds.setLessThan(3);
    bounds.setLessThan(3);
    bounds.setLessThan(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(lessChanged.count(), 2);
}

TEST(ConvertersTest, TheSharedSetIsConfiguredForTheViews)
{
    // Unlike a freshly made emptiness converter, whose results a user sets, the shared ones come
    // with false for empty and true for not empty.
    Converters shared;
    EXPECT_EQ(shared.boolToVisibility()->convert(true), QVariant(true));
    EXPECT_EQ(shared.boolNegation()->convert(true), QVariant(false));
    EXPECT_EQ(shared.stringVisibility()->convert(QString()), QVariant(false));
    // Booleans, so a binding to `visible` reads them right.
    EXPECT_EQ(shared.emptyObjectToObject()->convert(null), QVariant(false));
    EXPECT_EQ(shared.emptyObjectToObject()->convert(1), QVariant(true));
    EXPECT_EQ(shared.emptyStringToObject()->convert(QString()), QVariant(false));
    EXPECT_EQ(shared.emptyStringToObject()->convert(QStringLiteral("x")), QVariant(true));
    EXPECT_EQ(shared.fileSizeToFriendlyString()->convert(qint64(1048576)), QVariant(QStringLiteral("1.0 MB")));
}

// Every name the markup looks a converter up by reaches one from QML, one object per name and engine, each
// converting as that name says.
TEST(ConvertersTest, EveryConverterIsReachedFromQmlByItsName)
{
    // Set up ahead of the engine so that it is in place while the QML loads and runs; the messages
    // it gathers are checked at the end.
    QmlWarnings warnings;
    QQmlEngine engine;
    // Lets the engine find the Tavrel.Ui module among the compiled-in resources.
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    // The object exposes the Converters singleton as a property so the C++ side can get hold of
    // this engine's own instance. Its convert function looks a converter up by key on each call,
    // the way a view does.
    component.setData(R"(
import QtQml
import Tavrel.Ui
QtObject {
    property QtObject set: Converters
    property bool sameTwice: Converters.byKey("BoolToVisibilityConverter") === Converters.boolToVisibility
    property bool unknownIsNull: Converters.byKey("NoSuchConverter") === null
    function convert(key, value, parameter) { return Converters.byKey(key).convert(value, parameter); }
}
)",
                      QUrl(QStringLiteral("qrc:/tests/ConvertersByKeyTest.qml")));
    // create() hands ownership to the caller and returns null on failure. As this is declared
    // after the engine, the object is destroyed before it.
    std::unique_ptr<QObject> view(component.create());
    ASSERT_NE(view, nullptr) << component.errorString().toStdString();
    auto *set = qobject_cast<Converters *>(view->property("set").value<QObject *>());
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(view->property("sameTwice").toBool());
    EXPECT_TRUE(view->property("unknownIsNull").toBool());

    // The list is compared in order, so a new converter must be entered here at the position where
    // keys() returns it. The class check below also relies on the first two entries being the
    // plain and the negating visibility converter.
    const QStringList keys{
        QStringLiteral("BoolToVisibilityConverter"), QStringLiteral("NegateBoolToVisibilityConverter"),
        QStringLiteral("BoolNegationConverter"), QStringLiteral("StringVisibilityConverter"),
        QStringLiteral("EmptyObjectToObjectConverter"), QStringLiteral("EmptyStringToObjectConverter"),
        QStringLiteral("EmptyCollectionToObjectConverter"), QStringLiteral("FileSizeToFriendlyStringConverter"),
        QStringLiteral("ObjectToBitmapImage"), QStringLiteral("EnumConverter"), QStringLiteral("EnumToInt"),
        QStringLiteral("TagNamespaceConverter"), QStringLiteral("RatingConverter"),
        QStringLiteral("ArchiveStyleConverter")};
    EXPECT_EQ(set->keys(), keys);
    // A set drops repeated pointers, so it ends up smaller than the key list if two names lead to
    // one object.
    QSet<ValueConverter *> distinct;
    for (const QString &key : keys) {
        ValueConverter *converter = set->byKey(key);
        ASSERT_NE(converter, nullptr) << key.toStdString();
        distinct.insert(converter);
    }
    EXPECT_EQ(distinct.size(), keys.size()) << "one object per name";
    EXPECT_EQ(set->byKey(keys[0])->metaObject(), set->byKey(keys[1])->metaObject())
        << "the negating visibility converter is of the same class";

    // Through QML, as a view calls them.
    const struct
    {
        const char *key;
        QVariant value;
        QVariant parameter;
        QVariant expected;
    } cases[] = {
        {"BoolToVisibilityConverter", true, {}, true},
        {"BoolToVisibilityConverter", false, {}, false},
        {"NegateBoolToVisibilityConverter", true, {}, false},
        {"NegateBoolToVisibilityConverter", false, {}, true},
        {"NegateBoolToVisibilityConverter", null, {}, true},
        {"NegateBoolToVisibilityConverter", true, QStringLiteral("True"), true},
        {"BoolNegationConverter", true, {}, false},
        {"StringVisibilityConverter", QString(), {}, false},
        {"StringVisibilityConverter", QStringLiteral("x"), {}, true},
        {"EmptyObjectToObjectConverter", null, {}, false},
        {"EmptyObjectToObjectConverter", 0, {}, true},
        {"EmptyStringToObjectConverter", QString(), {}, false},
        {"EmptyStringToObjectConverter", QStringLiteral("x"), QStringLiteral("true"), false},
        {"EmptyCollectionToObjectConverter", QStringLiteral("abc"), {}, true},
        {"EmptyCollectionToObjectConverter", QVariantList(), {}, false},
        {"EmptyCollectionToObjectConverter", null, {}, false},
        {"FileSizeToFriendlyStringConverter", 1536, {}, QStringLiteral("1.5 KB")},
        {"TagNamespaceConverter", QStringLiteral("date_added"), {}, QStringLiteral("Date added")},
        {"RatingConverter", 3, QStringLiteral("3"), true},
        {"RatingConverter", 2, QStringLiteral("3"), false},
    };
    for (const auto &c : cases) {
        QVariant result;
        // A function declared in QML takes and returns QVariant when called from C++, so each
        // argument is wrapped as one, the key included. The assertion fails if the function can't
        // be found or called.
        ASSERT_TRUE(QMetaObject::invokeMethod(view.get(), "convert", Q_RETURN_ARG(QVariant, result),
                                              Q_ARG(QVariant, QString::fromLatin1(c.key)), Q_ARG(QVariant, c.value),
                                              Q_ARG(QVariant, c.parameter)));
        // Compared as text, because values may change type on their way through JavaScript; a bool
        // still reads "true" or "false".
        EXPECT_EQ(result.toString(), c.expected.toString())
            << c.key << " of " << describe(c.value) << " with " << describe(c.parameter);
    }
    // The enumeration converters take the program's enumeration values as they come.
    const QVariant compact = QVariant::fromValue(ArchiveStyle::Compact);
    // These calls go straight to the C++ objects, so the variants keep their enumeration type and
    // no setEnumType is needed.
    EXPECT_EQ(set->byKey(QStringLiteral("EnumConverter"))->convert(compact, QStringLiteral("Compact")), QVariant(true));
    EXPECT_EQ(set->byKey(QStringLiteral("EnumToInt"))->convert(compact), QVariant(2));
    EXPECT_EQ(set->byKey(QStringLiteral("ArchiveStyleConverter"))->convert(compact, QStringLiteral("Default")),
              QVariant(false));
    EXPECT_EQ(set->byKey(QStringLiteral("ObjectToBitmapImage"))->convert(QImage(1, 1, QImage::Format_RGB32)).metaType(),
              QMetaType::fromType<QImage>());
    // An error in a binding or function surfaces in QML as a warning and not as a C++ failure, so
    // the test asks for an empty list.
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

// What a view does: declare a converter, call it, and meet a failure as a JavaScript error.
TEST(ConvertersTest, QmlUsesTheConvertersAndMeetsFailuresAsErrors)
{
    QmlWarnings warnings;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    // The declared converter picks "off" for true because the parameter "True" inverts the choice.
    // The failure property catches the exception that convertBack throws in C++ and keeps its
    // message; "none" would mean that nothing was thrown.
    component.setData(R"(
import QtQml
import Tavrel.Ui
QtObject {
    property BoolToObjectConverter choice: BoolToObjectConverter { trueValue: "on"; falseValue: "off" }
    property string picked: choice.convert(true, "True")
    property bool shared: Converters.boolToVisibility.convert(false)
    property string size: Converters.fileSizeToFriendlyString.convert(1536)
    property string failure: {
        try {
            Converters.stringVisibility.convertBack(true);
            return "none";
        } catch (error) {
            return error.message;
        }
    }
}
)",
                      QUrl(QStringLiteral("qrc:/tests/ConvertersTest.qml")));
    std::unique_ptr<QObject> view(component.create());
    ASSERT_NE(view, nullptr) << component.errorString().toStdString();
    EXPECT_EQ(view->property("picked").toString(), QStringLiteral("off"));
    EXPECT_FALSE(view->property("shared").toBool());
    EXPECT_EQ(view->property("size").toString(), QStringLiteral("1.5 KB"));
    // Looks for part of the message only, so the wording around it may change without breaking the
    // test.
    EXPECT_TRUE(view->property("failure").toString().contains(QStringLiteral("does not convert back")))
        << view->property("failure").toString().toStdString();
    // The error was caught inside the QML, so it must not show up among the warnings either.
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

} // namespace
} // namespace Tavrel::Testing
