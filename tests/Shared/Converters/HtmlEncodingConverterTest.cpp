/*
 * Checks a converter that turns HTML character references in JSON text into the characters they
 * stand for. The first two tests call decode directly; the last goes through read, which takes
 * text or null and refuses other kinds of value.
 */
#include "tests/Shared/Converters/ConverterTestSupport.h"

#include "Shared/Converters/HtmlEncodingConverter.h"

#include <gtest/gtest.h>

using namespace Tavrel::Testing;
using Tavrel::Shared::Converters::HtmlEncodingConverter;

TEST(HtmlEncodingConverterTest, DecodesCharacterReferences)
{
    struct Case
    {
        const char *text;
        QString expected;
    };
    // Decoding makes one pass: &amp;amp; becomes &amp; and is not decoded again. Numbers may be
    // decimal or hexadecimal with either x, and 1114111, which is 0x10FFFF, is the highest code
    // point there is.
    const Case cases[] = {
        {"a&amp;b", QStringLiteral("a&b")},
        {"&lt;b&gt;", QStringLiteral("<b>")},
        {"&#233;", QStringLiteral("é")},
        {"&#39;&#x27;&#X27;&apos;", QStringLiteral("''''")},
        {"This ID doesn&#39;t exist", QStringLiteral("This ID doesn't exist")},
        {"&quot;Alpha Renamed&quot;!", QStringLiteral("\"Alpha Renamed\"!")},
        {"&nbsp;&copy;&yuml;", QString(QChar(0xA0)) + QChar(0xA9) + QChar(0xFF)},
        {"&OElig;&Scaron;&euro;&mdash;&lsaquo;", QString(QChar(0x152)) + QChar(0x160) + QChar(0x20AC) + QChar(0x2014)
                                                     + QChar(0x2039)},
        {"&fnof;&Alpha;&omega;&thetasym;&hArr;&forall;&there4;&lang;&rang;&loz;&diams;",
         QString(QChar(0x192)) + QChar(0x391) + QChar(0x3C9) + QChar(0x3D1) + QChar(0x21D4) + QChar(0x2200)
             + QChar(0x2234) + QChar(0x2329) + QChar(0x232A) + QChar(0x25CA) + QChar(0x2666)},
        {"&#x1F600;", QString::fromUtf8("\xF0\x9F\x98\x80")},
        {"&#1114111;", QString::fromUcs4(U"\U0010FFFF", 1)},
        {"&amp;amp;", QStringLiteral("&amp;")},
        {"no references", QStringLiteral("no references")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HtmlEncodingConverter::decode(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(HtmlEncodingConverterTest, LeavesWhatItDoesNotRecogniseAsWritten)
{
    // Names are case-sensitive and the semicolon is required. Numbers are left alone from 1114112,
    // one past the last code point, and in the surrogate range, which 55296 (0xD800) and 57343
    // (0xDFFF) bound. An unrecognised start must not swallow what follows: in &a&amp; the first
    // part stays and the second is decoded.
    for (const char *text : {"&unknown;", "&AMP;", "&Amp;", "&amp", "a & b", "&;", "&#;", "&#x;", "&#12a;",
                             "&#xZZ;", "&#-1;", "&# 39;", "&#1114112;", "&#x110000;", "&#xD800;", "&#55296;",
                             "&#57343;", "&#99999999999999999999;", "&a&amp;", "&&", "&#", "&"}) {
        SCOPED_TRACE(text);
        const QString input = QString::fromUtf8(text);
        QString expected = input;
        if (input == QStringLiteral("&a&amp;"))
            expected = QStringLiteral("&a&");
        EXPECT_EQ(HtmlEncodingConverter::decode(input), expected);
    }
}

TEST(HtmlEncodingConverterTest, ReadsTextOnly)
{
    const auto read = convert<HtmlEncodingConverter, QString>(R"("Comics &amp; Scans")");
    ASSERT_TRUE(read.value.has_value());
    EXPECT_EQ(*read.value, QStringLiteral("Comics & Scans"));

    const auto null = convert<HtmlEncodingConverter, QString>("null");
    // A null is a successful read; isNull below tells it from an empty text.
    ASSERT_TRUE(null.value.has_value());
    EXPECT_TRUE(null.value->isNull());

    for (const char *json : {"1", "true", "[]", "{}"}) {
        SCOPED_TRACE(json);
        EXPECT_FALSE((convert<HtmlEncodingConverter, QString>(json)).value.has_value());
    }
}
