/*
 * Turns Unix seconds into local date and time text by compiling a locale's pattern into pieces and
 * then filling in numbers and names. prepare() builds the pattern and compiles it; render() walks
 * the pieces with fields taken from the C library, or hands over to QLocale::toString when
 * compiling gave up or the year is outside 1 to 9999. The format() without a locale keeps its
 * compiled pattern per thread, the one with a locale compiles on every call. Seconds out of range
 * are turned away before any of this and give a null QString.
 */
#include "Shared/Models/LocalDateText.h"

#include <QDateTime>

#include <array>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace Tavrel::Shared::Models {

namespace {

bool isSpaceOrComma(QChar c)
{
    return c.isSpace() || c == QLatin1Char(',');
}

// The long time format names the zone ("h:mm:ss AP t", "H:mm:ss (t)", "t HH:mm:ss"); the general form has
// none. Drops the unquoted zone token, brackets left empty by it, and the blanks and commas at either end.
QString timeWithoutZone(const QString &format)
{
    QString out;
    out.reserve(format.size());
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // The quotes themselves are copied, so the result is still a pattern in the same notation.
        // A doubled quote flips the flag twice and leaves it as it was.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out.append(c);
    }
    // "H:mm:ss (t)" has become "H:mm:ss ()" here; this leaves "H:mm:ss " and the trimming below
    // takes the last blank.
    for (const char *empty : {"()", "[]", "( )", "[ ]"})
        out.remove(QLatin1String(empty));
    // Repeated until no pair is left, since one pass only turns four blanks into two.
    while (out.contains(QLatin1String("  ")))
        out.replace(QLatin1String("  "), QLatin1String(" "));
    qsizetype start = 0;
    qsizetype end = out.size();
    while (start < end && isSpaceOrComma(out[start]))
        ++start;
    while (end > start && isSpaceOrComma(out[end - 1]))
        --end;
    return out.mid(start, end - start);
}

// The three AmPm tokens must stay adjacent and in this order: render() subtracts AmPmUpper from
// them to find a row of Compiled::amPm.
enum class Token : unsigned char {
    Literal,
    Day,
    Day2,
    DayShortName,
    DayLongName,
    Month,
    Month2,
    MonthShortName,
    MonthLongName,
    Year2,
    Year4,
    Hour12,
    Hour12x2,
    Hour24,
    Hour24x2,
    Minute,
    Minute2,
    Second,
    Second2,
    AmPmUpper,
    AmPmLower,
    AmPmAsIs,
};

struct Piece
{
    Token token = Token::Literal;
    // Filled for Token::Literal only.
    QString literal;
};

// A pattern compiled for one locale. `fast` is false when the pattern holds something that only
// QLocale::toString renders the way it does (milliseconds, odd repeat counts, unclosed quotes) or the locale
// writes its own digits.
struct Compiled
{
    QLocale locale;
    QString pattern;
    std::vector<Piece> pieces;
    bool fast = false;
    // Whether the pattern has an AM/PM marker, which decides how "h" is shown.
    bool twelveHour = false;
    // Indexed by Token::AmPmUpper, AmPmLower, AmPmAsIs minus AmPmUpper; morning then afternoon.
    std::array<std::array<QString, 2>, 3> amPm;
    std::array<QString, 12> monthShort;
    std::array<QString, 12> monthLong;
    // Index 0 is Monday, as Qt numbers the days from 1 for Monday to 7 for Sunday.
    std::array<QString, 7> dayShort;
    std::array<QString, 7> dayLong;
};

bool isPatternLetter(QChar c)
{
    switch (c.unicode()) {
    case 'd':
    case 'M':
    case 'y':
    case 'h':
    case 'H':
    case 'm':
    case 's':
    case 'z':
    case 'a':
    case 'A':
    case 't':
        return true;
    default:
        return false;
    }
}

// Only exact repeat counts match: "yy" and "yyyy" are found, "yyy" is not, and `token` is then
// left unset.
bool tokenFor(QChar letter, qsizetype repeat, Token &token)
{
    static constexpr struct
    {
        char letter;
        qsizetype repeat;
        Token token;
    } table[] = {
        {'d', 1, Token::Day},          {'d', 2, Token::Day2},          {'d', 3, Token::DayShortName},
        {'d', 4, Token::DayLongName},  {'M', 1, Token::Month},         {'M', 2, Token::Month2},
        {'M', 3, Token::MonthShortName}, {'M', 4, Token::MonthLongName}, {'y', 2, Token::Year2},
        {'y', 4, Token::Year4},        {'h', 1, Token::Hour12},        {'h', 2, Token::Hour12x2},
        {'H', 1, Token::Hour24},       {'H', 2, Token::Hour24x2},      {'m', 1, Token::Minute},
        {'m', 2, Token::Minute2},      {'s', 1, Token::Second},        {'s', 2, Token::Second2},
    };
    for (const auto &entry : table) {
        if (letter == QLatin1Char(entry.letter) && repeat == entry.repeat) {
            token = entry.token;
            return true;
        }
    }
    return false;
}

// Splits the pattern into literals and fields in one pass. `fast` becomes true only at the very
// end, so every early return leaves the pattern to QLocale::toString; the pieces may be half
// filled then, but render() tests `fast` before it looks at them. The locale and the pattern must
// be set beforehand.
void compile(Compiled &compiled)
{
    const QString &format = compiled.pattern;
    compiled.pieces.clear();
    compiled.fast = false;
    if (compiled.locale.zeroDigit() != QLatin1String("0"))
        return;

    QString literal;
    auto flush = [&] {
        if (!literal.isEmpty()) {
            compiled.pieces.push_back({Token::Literal, literal});
            literal.clear();
        }
    };
    bool hasAmPm = false;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            // Two quotes outside a quoted section stand for one quote character.
            if (i + 1 < format.size() && format[i + 1] == QLatin1Char('\'')) {
                literal.append(c);
                i += 2;
                continue;
            }
            ++i;
            bool closed = false;
            // Within quotes, letters are plain text, a doubled quote is one quote character and a
            // single one ends the section: "'o''clock'" gives "o'clock".
            while (i < format.size()) {
                if (format[i] == QLatin1Char('\'')) {
                    if (i + 1 < format.size() && format[i + 1] == QLatin1Char('\'')) {
                        literal.append(QLatin1Char('\''));
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                literal.append(format[i++]);
            }
            if (!closed)
                return;
            continue;
        }
        if (!isPatternLetter(c)) {
            literal.append(c);
            ++i;
            continue;
        }
        // The marker is one letter or two. "AP" and "A" give upper case, "ap" and "a" lower case,
        // while a mixed "Ap" or "aP" keeps the locale's own spelling.
        if (c == QLatin1Char('a') || c == QLatin1Char('A')) {
            Token token = c == QLatin1Char('A') ? Token::AmPmUpper : Token::AmPmLower;
            qsizetype length = 1;
            if (i + 1 < format.size() && (format[i + 1] == QLatin1Char('p') || format[i + 1] == QLatin1Char('P'))) {
                length = 2;
                if (format[i + 1].isUpper() != c.isUpper())
                    token = Token::AmPmAsIs;
            }
            flush();
            compiled.pieces.push_back({token, QString()});
            hasAmPm = true;
            i += length;
            continue;
        }
        qsizetype repeat = 1;
        while (i + repeat < format.size() && format[i + repeat] == c)
            ++repeat;
        Token token;
        if (!tokenFor(c, repeat, token))
            return;
        // The literal gathered so far stands before this field, so it has to become a piece first.
        flush();
        compiled.pieces.push_back({token, QString()});
        i += repeat;
    }
    flush();

    const QLocale &locale = compiled.locale;
    compiled.twelveHour = hasAmPm;
    const QString am = locale.amText();
    const QString pm = locale.pmText();
    compiled.amPm = {{{am.toUpper(), pm.toUpper()}, {am.toLower(), pm.toLower()}, {am, pm}}};
    for (int m = 0; m < 12; ++m) {
        compiled.monthShort[size_t(m)] = locale.monthName(m + 1, QLocale::ShortFormat);
        compiled.monthLong[size_t(m)] = locale.monthName(m + 1, QLocale::LongFormat);
    }
    for (int d = 0; d < 7; ++d) {
        compiled.dayShort[size_t(d)] = locale.dayName(d + 1, QLocale::ShortFormat);
        compiled.dayLong[size_t(d)] = locale.dayName(d + 1, QLocale::LongFormat);
    }
    compiled.fast = true;
}

// Digits are split off from the lowest up and written in reverse, after the padding zeros: 7 in
// width 2 gives "07", and 2020 in width 2 would stay whole. The loop runs at least once so that 0
// prints a digit. The value must not be negative.
void appendNumber(QString &out, int value, int width)
{
    char digits[12];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int pad = n; pad < width; ++pad)
        out.append(QLatin1Char('0'));
    while (n > 0)
        out.append(QLatin1Char(digits[--n]));
}

QDateTime localDateTime(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
}

QString renderSlowly(const QLocale &locale, const QString &pattern, qint64 seconds)
{
    const QDateTime dateTime = localDateTime(seconds);
    return dateTime.isValid() ? locale.toString(dateTime, pattern) : QString();
}

// The fields of a local time, from the C library as QDateTime gets them, without building a QDateTime.
struct LocalFields
{
    int year;
    int month;
    int day;
    int dayOfWeek;
    int hour;
    int minute;
    int second;
};

// A changed TZ takes effect, as it does for QDateTime. Not tzset() on every call: with TZ unset it reads the
// state of /etc/localtime each time, some microseconds.
void followTimeZone()
{
    // Kept per thread: each thread calls tzset() before its first conversion and again only when
    // it finds TZ changed.
    thread_local QByteArray applied;
    thread_local bool ready = false;
    const char *zone = std::getenv("TZ");
    const QByteArrayView current = zone ? QByteArrayView(zone) : QByteArrayView();
    // An unset and an empty TZ compare equal as views, so the null test tells them apart.
    if (ready && current == QByteArrayView(applied) && (zone != nullptr) == !applied.isNull())
        return;
    ::tzset();
    applied = zone ? QByteArray(zone) : QByteArray();
    ready = true;
}

bool localFields(qint64 seconds, LocalFields &fields)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    // Has to come before localtime_r, which POSIX does not require to look at TZ by itself.
    followTimeZone();
    std::tm tm{};
    if (!localtime_r(&time, &tm))
        return false;
    // The C library counts years from 1900, months from 0 and Sunday as day 0: a tm_year of 120
    // and a tm_mon of 8 are September 2020.
    fields.year = tm.tm_year + 1900;
    fields.month = tm.tm_mon + 1;
    fields.day = tm.tm_mday;
    fields.dayOfWeek = tm.tm_wday == 0 ? 7 : tm.tm_wday;
    fields.hour = tm.tm_hour;
    fields.minute = tm.tm_min;
    fields.second = tm.tm_sec;
    return true;
}

QString render(const Compiled &compiled, qint64 seconds)
{
    LocalFields local{};
    // Years before 1 and after 9999 (a local time just across either end) have signs and widths of their own.
    if (!compiled.fast || !localFields(seconds, local) || local.year < 1 || local.year > 9999)
        return renderSlowly(compiled.locale, compiled.pattern, seconds);

    // Midnight and noon both show as 12, and 13 shows as 1.
    const int hour12 = local.hour % 12 == 0 ? 12 : local.hour % 12;
    const int hourShown = compiled.twelveHour ? hour12 : local.hour;
    QString out;
    out.reserve(compiled.pattern.size() + 16);
    for (const Piece &piece : compiled.pieces) {
        switch (piece.token) {
        case Token::Literal:
            out.append(piece.literal);
            break;
        case Token::Day:
            appendNumber(out, local.day, 1);
            break;
        case Token::Day2:
            appendNumber(out, local.day, 2);
            break;
        case Token::DayShortName:
            out.append(compiled.dayShort[size_t(local.dayOfWeek - 1)]);
            break;
        case Token::DayLongName:
            out.append(compiled.dayLong[size_t(local.dayOfWeek - 1)]);
            break;
        case Token::Month:
            appendNumber(out, local.month, 1);
            break;
        case Token::Month2:
            appendNumber(out, local.month, 2);
            break;
        case Token::MonthShortName:
            out.append(compiled.monthShort[size_t(local.month - 1)]);
            break;
        case Token::MonthLongName:
            out.append(compiled.monthLong[size_t(local.month - 1)]);
            break;
        case Token::Year2:
            // The width keeps the leading zero: 2005 gives "05".
            appendNumber(out, local.year % 100, 2);
            break;
        case Token::Year4:
            appendNumber(out, local.year, 4);
            break;
        // "h" follows the twelve-hour clock only beside an AM/PM marker; without one, 13 o'clock
        // is shown as 13. "H" takes the 24-hour value either way.
        case Token::Hour12:
        case Token::Hour24:
            appendNumber(out, piece.token == Token::Hour12 ? hourShown : local.hour, 1);
            break;
        case Token::Hour12x2:
        case Token::Hour24x2:
            appendNumber(out, piece.token == Token::Hour12x2 ? hourShown : local.hour, 2);
            break;
        case Token::Minute:
            appendNumber(out, local.minute, 1);
            break;
        case Token::Minute2:
            appendNumber(out, local.minute, 2);
            break;
        case Token::Second:
            appendNumber(out, local.second, 1);
            break;
        case Token::Second2:
            appendNumber(out, local.second, 2);
            break;
        case Token::AmPmUpper:
        case Token::AmPmLower:
        case Token::AmPmAsIs:
            // Noon already counts as afternoon: hour 12 takes the second column, hour 0 the first.
            out.append(compiled.amPm[size_t(piece.token) - size_t(Token::AmPmUpper)][local.hour < 12 ? 0 : 1]);
            break;
        }
    }
    return out;
}

void prepare(Compiled &compiled, const QLocale &locale)
{
    compiled.locale = locale;
    compiled.pattern = LocalDateText::pattern(locale);
    compile(compiled);
}

// Both bounds are included. The test is on UTC seconds, so a zone ahead of UTC can still carry the
// last hours into the year 10000; render() checks the local year for that reason.
bool inRange(qint64 seconds)
{
    return seconds >= LocalDateText::MinSeconds && seconds <= LocalDateText::MaxSeconds;
}

} // namespace

// A short date "M/d/yy" and a long time "h:mm:ss AP t" give "M/d/yy h:mm:ss AP".
QString LocalDateText::pattern(const QLocale &locale)
{
    return locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ')
           + timeWithoutZone(locale.timeFormat(QLocale::LongFormat));
}

QString LocalDateText::formatSlowly(qint64 seconds, const QLocale &locale)
{
    if (!inRange(seconds))
        return QString();
    return renderSlowly(locale, pattern(locale), seconds);
}

// Compiles the pattern anew, month and day names included, for each call.
QString LocalDateText::format(qint64 seconds, const QLocale &locale)
{
    if (!inRange(seconds))
        return QString();
    Compiled compiled;
    prepare(compiled, locale);
    return render(compiled, seconds);
}

// Speaks for the pattern only: a time whose local year is outside 1 to 9999 still goes through
// QLocale::toString.
bool LocalDateText::rendersDirectly(const QLocale &locale)
{
    Compiled compiled;
    prepare(compiled, locale);
    return compiled.fast;
}

QString LocalDateText::format(qint64 seconds)
{
    if (!inRange(seconds))
        return QString();
    // One compiled pattern per thread, redone when the program changes its default locale.
    thread_local Compiled compiled;
    // The locale comparison alone is not enough: a new Compiled already holds the default locale
    // and would match before its pattern was ever built.
    thread_local bool ready = false;
    const QLocale current;
    if (!ready || compiled.locale != current) {
        prepare(compiled, current);
        ready = true;
    }
    return render(compiled, seconds);
}

} // namespace Tavrel::Shared::Models
