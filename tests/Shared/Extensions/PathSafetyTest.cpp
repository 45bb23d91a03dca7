/*
 * Checks which texts may become parts of a path and how such parts are joined to a root folder.
 * The id and uid tests run tables of spellings with the expected verdict through the two
 * validators. The join tests then cover both outcomes of joinUnder, a finished path or no result.
 * No folder is created here, so the expected paths follow from the text of the arguments alone.
 */
#include "Shared/Extensions/PathSafety.h"

#include <QString>
#include <gtest/gtest.h>

using Tavrel::Shared::Extensions::PathSafety;

namespace {

// The text is UTF-16 so that a row can hold letters outside ASCII. QString::fromUtf16 without a
// length reads up to the terminating zero, so a row cannot carry a NUL in its middle.
struct TextCase
{
    const char16_t *text;
    bool valid;
};

TEST(PathSafetyTest, ArchiveIdsAreServerIdCharactersOnly)
{
    const TextCase cases[] = {
        {u"28697b96f0ac5858be2dd3bba5a6bb9ee1fd6d69", true},
        {u"TANK_1589141306", true},
        {u"SET_1589141306", true},
        {u"a-b_c", true},
        {u"x", true},
        {u"", false},
        {u".", false},
        {u"..", false},
        {u"../Profiles", false},
        {u"a/b", false},
        {u"a\\b", false},
        {u"abc def", false},
        {u"abc.json", false},
        {u"\u00e9t\u00e9", false},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(PathSafety::isValidArchiveId(QString::fromUtf16(c.text)), c.valid)
            << QString::fromUtf16(c.text).toStdString();
    // QChar() is U+0000, which makes this a five-character string. As a table row it would end
    // after "ab", a valid id, and the test would miss the NUL.
    EXPECT_FALSE(PathSafety::isValidArchiveId(QStringLiteral("ab") + QChar() + QStringLiteral("cd")));
}

TEST(PathSafetyTest, ArchiveIdLengthHasAnEnd)
{
    // The letter is allowed by itself, so the length alone decides: the maximum still passes and
    // one character more does not.
    EXPECT_TRUE(PathSafety::isValidArchiveId(QString(PathSafety::maxArchiveIdLength, u'a')));
    EXPECT_FALSE(PathSafety::isValidArchiveId(QString(PathSafety::maxArchiveIdLength + 1, u'a')));
}

TEST(PathSafetyTest, UidsAreHyphenatedUuids)
{
    // Both letter cases pass, and so does the all-zero uid: the shape counts, not the value. The
    // row with the slash keeps the full 36 characters and puts the slash where a hex digit
    // belongs, so a check of length and hyphens alone would let it through.
    const TextCase cases[] = {
        {u"3f2504e0-4f89-11d3-9a0c-0305e82c3301", true},
        {u"3F2504E0-4F89-11D3-9A0C-0305E82C3301", true},
        {u"00000000-0000-0000-0000-000000000000", true},
        {u"{3f2504e0-4f89-11d3-9a0c-0305e82c3301}", false},
        {u"3f2504e04f8911d39a0c0305e82c3301", false},
        {u"3f2504e0-4f89-11d3-9a0c-0305e82c330", false},
        {u"3f2504e0-4f89-11d3-9a0c-0305e82c33011", false},
        {u"3f2504e0-4f89-11d3-9a0c_0305e82c3301", false},
        {u"3f2504e0-4f89-11d3-9a0c-0305e82c330g", false},
        {u"3f2504e0-4f89-11d3-9a0c-0305e82/3301", false},
        {u"../../../../../../../../../../../etc", false},
        {u"", false},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(PathSafety::isValidUid(QString::fromUtf16(c.text)), c.valid) << QString::fromUtf16(c.text).toStdString();
}

TEST(PathSafetyTest, JoinStaysUnderTheRoot)
{
    EXPECT_EQ(PathSafety::joinUnder(QStringLiteral("/data/Tavrel"), QStringLiteral("Metadata"), QStringLiteral("x.json")),
              QStringLiteral("/data/Tavrel/Metadata/x.json"));
    // The root is cleaned; the parts are taken as they are.
    EXPECT_EQ(PathSafety::joinUnder(QStringLiteral("/data//Tavrel/"), QStringLiteral("Metadata")),
              QStringLiteral("/data/Tavrel/Metadata"));
    // This root already ends in a slash; putting another one before the part would give "//a".
    EXPECT_EQ(PathSafety::joinUnder(QStringLiteral("/"), QStringLiteral("a")), QStringLiteral("/a"));
    // Without parts the result is the root itself, not a refusal.
    EXPECT_EQ(PathSafety::joinUnder(QStringLiteral("/data"), QStringList()), QStringLiteral("/data"));
    // Dots matter only when they are the whole name; "..a" and "a.." are ordinary file names.
    EXPECT_EQ(PathSafety::joinUnder(QStringLiteral("/data"), QStringLiteral("..a"), QStringLiteral("a..")),
              QStringLiteral("/data/..a/a.."));
}

TEST(PathSafetyTest, JoinRefusesWhatCouldLeaveTheRoot)
{
    const QString root = QStringLiteral("/data/Tavrel");
    // The last entry is one NUL character, not an empty string: system calls take a NUL as the end
    // of a path, so what follows it would be lost.
    const QStringList badParts = {QString(),        QStringLiteral("."),   QStringLiteral(".."),
                                  QStringLiteral("a/b"), QStringLiteral("/etc"), QStringLiteral("a\\b"),
                                  QStringLiteral("../x"), QString(QChar())};
    for (const QString &part : badParts) {
        // A refusal is a result without a value, not an empty path: QString itself does not
        // convert to bool.
        EXPECT_FALSE(PathSafety::joinUnder(root, QStringLiteral("Metadata"), part)) << part.toStdString();
        // The bad part now stands before a good one, so a check of the last part alone would not
        // do.
        EXPECT_FALSE(PathSafety::joinUnder(root, part, QStringLiteral("file"))) << part.toStdString();
    }
    // A root that is empty (a files service without folders) or relative goes nowhere.
    EXPECT_FALSE(PathSafety::joinUnder(QString(), QStringLiteral("Metadata")));
    // A relative root would depend on the working directory of the process.
    EXPECT_FALSE(PathSafety::joinUnder(QStringLiteral("relative/folder"), QStringLiteral("Metadata")));
}

} // namespace
