/*
 * Pins down how the typed getters of the settings store treat a stored value whose kind may not
 * match the type asked for. The fixture fills an in-memory store with one value of each kind, and
 * the tests read them back through getObjectLocal and getObjectRoamed. A value comes back only if
 * it fits the asked type; otherwise the caller's default, or the type's own, is returned. A last
 * test shows that the stub store keeps nothing at all.
 */
#include "Shared/Models/Enums.h"
#include "Shared/Services/ISettingsStorageService.h"
#include "Shared/Services/StubSettingsStorageService.h"
#include "tests/Shared/Support/MemorySettingsStore.h"
#include "tests/Support/Async.h"

#include <QDateTime>
#include <QVariantMap>
#include <gtest/gtest.h>


using namespace Tavrel::Shared::Models;
using namespace Tavrel::Shared::Services;
using namespace Tavrel::Testing;

namespace {

// The keys name the kind of value they hold, so a failing check tells which conversion went wrong.
class SettingsGetters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_store.storeObjectLocal(QStringLiteral("int"), 5);
        m_store.storeObjectLocal(QStringLiteral("negative"), -1);
        // Shifted as a 64-bit number, since the result lies beyond the range of an int.
        m_store.storeObjectLocal(QStringLiteral("long"), qint64(1) << 40);
        // The same width as the entry above but small enough for an int, so width and size can be
        // tested apart.
        m_store.storeObjectLocal(QStringLiteral("smallLong"), qint64(12));
        m_store.storeObjectLocal(QStringLiteral("text"), QStringLiteral("5"));
        // Built from an empty literal to get a text that is empty but not null, unlike a default
        // QString.
        m_store.storeObjectLocal(QStringLiteral("emptyText"), QString(QLatin1String("")));
        m_store.storeObjectLocal(QStringLiteral("flag"), true);
        m_store.storeObjectLocal(QStringLiteral("real"), 1.5);
        m_store.storeObjectLocal(QStringLiteral("date"), QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
        m_store.storeObjectLocal(QStringLiteral("null"), QVariant());
        // The same key as in the local store with another number, 8 against 5, so a getter that
        // read the wrong store would be noticed.
        m_store.storeObjectRoamed(QStringLiteral("int"), 8);
    }

    MemorySettingsStore m_store;
};

TEST_F(SettingsGetters, IntegersConvertBetweenWidthsOnlyWhenTheyFit)
{
    EXPECT_EQ(m_store.getObjectLocal<int>(0, QStringLiteral("int")), 5);
    EXPECT_EQ(m_store.getObjectLocal<qint64>(0, QStringLiteral("int")), 5);
    EXPECT_EQ(m_store.getObjectLocal<int>(0, QStringLiteral("smallLong")), 12);
    // Cut down to 32 bits this value would be 0; the default of -7 shows that it is rejected, not
    // truncated.
    EXPECT_EQ(m_store.getObjectLocal<int>(-7, QStringLiteral("long")), -7);
    EXPECT_EQ(m_store.getObjectLocal<qint64>(0, QStringLiteral("long")), qint64(1) << 40);
    // Converted blindly, -1 would wrap to the largest unsigned number; the getter must return the
    // default 3 instead.
    EXPECT_EQ(m_store.getObjectLocal<uint>(3u, QStringLiteral("negative")), 3u);
    // An integer is accepted where a floating-point number is asked for, though not the other way
    // round.
    EXPECT_EQ(m_store.getObjectLocal<double>(0.0, QStringLiteral("int")), 5.0);
    EXPECT_EQ(m_store.getObjectRoamed<int>(0, QStringLiteral("int")), 8);
}

TEST_F(SettingsGetters, AValueOfAnotherKindGivesTheDefault)
{
    // Asked as an int: a text never becomes a number, nor does a flag or a fraction.
    for (const char *key : {"text", "emptyText", "flag", "real", "date", "null", "absent"}) {
        SCOPED_TRACE(key);
        // A loose conversion would give 5 for the text, 1 for the flag and 0 for a text without
        // digits. None of these is -7, so the default cannot be mistaken for a converted value.
        EXPECT_EQ(m_store.getObjectLocal<int>(-7, QString::fromLatin1(key)), -7);
    }
    // Asked as a flag: numbers and texts are not flags.
    for (const char *key : {"int", "text", "real", "null"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(m_store.getObjectLocal<bool>(true, QString::fromLatin1(key)));
    }
    // Asked as a text: a number is not a text.
    for (const char *key : {"int", "flag", "real", "null"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(m_store.getObjectLocal<QString>(QStringLiteral("default"), QString::fromLatin1(key)),
                  QStringLiteral("default"));
    }
    // Parsing the text would give 5.0, so 0.25 shows that texts are not parsed for fractions
    // either.
    EXPECT_EQ(m_store.getObjectLocal<double>(0.25, QStringLiteral("text")), 0.25);
}

TEST_F(SettingsGetters, StoredValuesOfTheAskedKindComeBackAsStored)
{
    EXPECT_EQ(m_store.getObjectLocal<QString>(QStringLiteral("default"), QStringLiteral("text")), QStringLiteral("5"));
    // An empty text is a value, not an absence.
    const QString empty = m_store.getObjectLocal<QString>(QStringLiteral("default"), QStringLiteral("emptyText"));
    // Had the empty text been taken for a missing one, the result would be the word passed as
    // default.
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(m_store.getObjectLocal<bool>(false, QStringLiteral("absent")));
    EXPECT_TRUE(m_store.getObjectLocal<bool>(false, QStringLiteral("flag")));
    EXPECT_EQ(m_store.getObjectLocal<double>(0.0, QStringLiteral("real")), 1.5);
    // Asking for a QVariant skips the check of the kind and returns the value as it is.
    EXPECT_EQ(m_store.getObjectLocal<QVariant>(QStringLiteral("int")), QVariant(5));
}

TEST_F(SettingsGetters, WithoutADefaultTheTypesOwnIsUsed)
{
    // The checks use isNull, because a default QString is null whereas a stored empty text is not.
    EXPECT_TRUE(m_store.getObjectLocal<QString>(QStringLiteral("absent")).isNull());
    // A value of the wrong kind is treated just like an absent one here.
    EXPECT_TRUE(m_store.getObjectLocal<QString>(QStringLiteral("int")).isNull());
    EXPECT_EQ(m_store.getObjectLocal<int>(QStringLiteral("text")), 0);
    EXPECT_FALSE(m_store.getObjectRoamed<bool>(QStringLiteral("absent")));
    EXPECT_FALSE(m_store.getObjectLocal<QVariant>(QStringLiteral("absent")).isValid());
}

TEST_F(SettingsGetters, EnumerationsAreReadFromTheirNumbersWhenTheNumberIsDeclared)
{
    m_store.storeObjectLocal(QStringLiteral("Theme"), 1);
    EXPECT_EQ(m_store.getObjectLocal<AppTheme>(AppTheme::System, QStringLiteral("Theme")), AppTheme::Dark);
    // The width of the stored integer does not matter: a 64-bit 2 is as good as an int.
    m_store.storeObjectLocal(QStringLiteral("Theme"), qint64(2));
    EXPECT_EQ(m_store.getObjectLocal<AppTheme>(AppTheme::System, QStringLiteral("Theme")), AppTheme::Light);
    // The numbers 9 and -1 are not declared in the enumeration. The text and the flag would both
    // convert to 1, which is Dark, so getting System back shows that their kind was checked.
    for (const QVariant &bad : {QVariant(9), QVariant(-1), QVariant(QStringLiteral("1")), QVariant(true)}) {
        SCOPED_TRACE(bad.toString().toStdString());
        m_store.storeObjectLocal(QStringLiteral("Theme"), bad);
        EXPECT_EQ(m_store.getObjectLocal<AppTheme>(AppTheme::System, QStringLiteral("Theme")), AppTheme::System);
    }
}

// Storing and deleting are accepted silently, so callers need no special case for the stub; each
// read then falls back to its default.
TEST(StubSettingsStorageService, HoldsNothing)
{
    StubSettingsStorageService store;
    runTask(store.init());
    store.storeObjectLocal(QStringLiteral("Theme"), 1);
    store.storeObjectRoamed(QStringLiteral("ProfilesLocation"), QStringLiteral("/somewhere"));
    EXPECT_EQ(store.getObjectLocal<int>(0, QStringLiteral("Theme")), 0);
    EXPECT_EQ(store.getObjectRoamed<QString>(QStringLiteral("x"), QStringLiteral("ProfilesLocation")), QStringLiteral("x"));
    EXPECT_TRUE(store.getObjectRoamed<QString>(QStringLiteral("ProfilesLocation")).isNull());
    store.deleteObjectLocal(QStringLiteral("Theme"));
    EXPECT_FALSE(store.localValue(QStringLiteral("Theme")).isValid());
}

} // namespace
