/*
 * Checks that seconds since the epoch turn into local date and time text in a locale's own form,
 * without the time zone. One test compares format() with formatSlowly() over many locales, zones
 * and instants; the others pin literal texts, patterns and the limits of the range. The default
 * locale and TZ belong to the whole process, and the literal texts for calls without a locale
 * expect US English and UTC unless the test sets something else.
 */
#include "Shared/Models/LocalDateText.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using Tavrel::Shared::Models::LocalDateText;

namespace {

// Locales with other digits, AM/PM texts, name tokens, quoted literals and zone names in odd places.
const char *const locales[] = {"en_US", "en_GB", "de_DE", "fr_FR", "ja_JP", "ko_KR", "zh_CN", "zh_TW", "ar_EG",
                               "fa_IR", "hi_IN", "bn_BD", "th_TH", "he_IL", "es_ES", "sq_AL", "ta_IN", "fi_FI",
                               "hu_HU", "pt_BR", "C",     "my_MM", "vi_VN", "el_GR", "ru_RU", "sv_SE"};

// The values 0 and -1 lie on either side of the epoch. 1600000000 is 12:26:40 PM in UTC and twelve
// hours later is 12:26:40 AM, so both meanings of 12 on a 12-hour clock occur.
const qint64 instants[] = {0,           -1,          1600000000,  1600000000 + 12 * 3600, 951782400 /* 2000-02-29 */,
                           -2208988800, 4102444799,  -62135596800, 253402300799, 1234567890, 1700000000 + 59};

// Sets TZ for the length of a block. The variable is shared by the whole process, so scopes must
// not overlap across threads.
class TimeZoneScope
{
public:
    // The old value is read in the initializer, before the body overwrites it. tzset() makes the C
    // library take up the new zone, which changing the variable alone does not guarantee.
    explicit TimeZoneScope(const char *zone)
        : m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZoneScope()
    {
        qputenv("TZ", m_old);
        tzset();
    }

private:
    QByteArray m_old;
};

} // namespace

TEST(LocalDateTextTest, GeneralFormWithoutTheZone)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(LocalDateText::pattern(english), QStringLiteral("M/d/yy h:mm:ss AP"));
    EXPECT_EQ(LocalDateText::format(1600000000), QStringLiteral("9/13/20 12:26:40 PM"));
    // No zone token t may remain in a pattern, nor the empty parentheses or outer spaces that
    // taking it out could leave behind.
    for (const char *name : locales) {
        SCOPED_TRACE(name);
        const QString pattern = LocalDateText::pattern(QLocale(QString::fromLatin1(name)));
        EXPECT_FALSE(pattern.contains(QLatin1Char('t'))) << pattern.toStdString();
        EXPECT_FALSE(pattern.contains(QLatin1String("()")));
        EXPECT_EQ(pattern, pattern.trimmed());
    }
}

// A locale that lost its direct rendering would still produce the right text, so comparing texts
// would not reveal it.
TEST(LocalDateTextTest, CommonPatternsSkipTheLocalesFormatter)
{
    for (const char *name : {"en_US", "en_GB", "de_DE", "fr_FR", "ja_JP", "zh_CN", "ru_RU", "C"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(LocalDateText::rendersDirectly(QLocale(QString::fromLatin1(name))));
    }
    // Own digits go through QLocale.
    EXPECT_FALSE(LocalDateText::rendersDirectly(QLocale(QStringLiteral("ar_EG"))));
}

TEST(LocalDateTextTest, SameTextAsTheLocaleItself)
{
    // The zones include a half-hour offset (Kolkata) and a daylight saving shift of just 30
    // minutes (Lord Howe). With 26 locales and 11 instants this makes 1144 comparisons, hence the
    // trace naming all three.
    for (const char *zone : {"UTC", "America/New_York", "Asia/Kolkata", "Australia/Lord_Howe"}) {
        const TimeZoneScope scope(zone);
        for (const char *name : locales) {
            const QLocale locale{QString::fromLatin1(name)};
            for (const qint64 seconds : instants) {
                SCOPED_TRACE(std::string(zone) + " " + name + " " + std::to_string(seconds));
                EXPECT_EQ(LocalDateText::format(seconds, locale).toStdString(),
                          LocalDateText::formatSlowly(seconds, locale).toStdString());
            }
        }
    }
}

TEST(LocalDateTextTest, FollowsTheDefaultLocaleAndTimeZone)
{
    EXPECT_EQ(LocalDateText::format(1600000000), QStringLiteral("9/13/20 12:26:40 PM"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // A changed default must show in the very next call, even though the call before used another
    // locale's pattern.
    EXPECT_EQ(LocalDateText::format(1600000000), QStringLiteral("13.09.20 12:26:40"));
    {
        const TimeZoneScope scope("Europe/Berlin");
        // Berlin is two hours ahead of UTC in September, so 12:26:40 becomes 2:26:40. This also
        // leaves US English as the default, which the MaxSeconds check in the next test relies on.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(LocalDateText::format(1600000000), QStringLiteral("9/13/20 2:26:40 PM"));
    }
}

TEST(LocalDateTextTest, YearsOneToNineThousandNineHundredNinetyNine)
{
    // One second outside either limit gives a null string instead of a text with a year the
    // patterns cannot show.
    EXPECT_TRUE(LocalDateText::format(LocalDateText::MinSeconds - 1).isNull());
    EXPECT_TRUE(LocalDateText::format(LocalDateText::MaxSeconds + 1).isNull());
    EXPECT_EQ(LocalDateText::format(LocalDateText::MaxSeconds), QStringLiteral("12/31/99 11:59:59 PM"));
    EXPECT_EQ(LocalDateText::format(LocalDateText::MinSeconds, QLocale(QLocale::English, QLocale::UnitedKingdom)),
              QStringLiteral("01/01/0001 00:00:00"));
}
