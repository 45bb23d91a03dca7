/*
 * Turns dotted text into a Version and back, and orders and hashes versions. Both parse()
 * overloads feed one template, which collects digits into a four-slot array and then picks the
 * constructor by the number of parts read. Each constructor sets the slots it was not given to 0
 * and records the count, so 1.2 and 1.2.0 hold the same slots and differ only in m_count;
 * printing, comparing and hashing all take that count into account.
 */
#include "Shared/Models/Version.h"

#include <QHashFunctions>

#include <limits>

namespace Tavrel::Shared::Models {

namespace {

// Negative parts cannot come from text; constructing one is a programming error that we flatten to 0 rather
// than carry a number that prints as something parse() would refuse.
int nonNegative(int part)
{
    return part < 0 ? 0 : part;
}

template<typename Char>
std::optional<Version> parseParts(const Char *text, qsizetype size)
{
    std::array<int, 4> parts{};
    int count = 0;
    qsizetype i = 0;
    while (true) {
        // Four parts are stored and another dot followed, so 1.2.3.4.5 ends here before a fifth
        // write could run past the array.
        if (count == 4)
            return std::nullopt;
        const qsizetype start = i;
        qint64 value = 0;
        while (i < size) {
            const auto c = static_cast<char16_t>(text[i]);
            if (c < u'0' || c > u'9')
                break;
            value = value * 10 + (c - u'0');
            // Checked after each digit, so the 64-bit value cannot overflow and the cast below
            // loses nothing: 2147483648 is refused at its last digit.
            if (value > std::numeric_limits<int>::max())
                return std::nullopt;
            ++i;
        }
        // No digit was read: empty text, a leading dot, or a doubled or trailing one, as in 1..2
        // and 1.2.
        if (i == start)
            return std::nullopt;
        parts[count++] = static_cast<int>(value);
        if (i == size)
            break;
        if (static_cast<char16_t>(text[i]) != u'.')
            return std::nullopt;
        ++i;
    }
    switch (count) {
    case 2:
        return Version(parts[0], parts[1]);
    case 3:
        return Version(parts[0], parts[1], parts[2]);
    case 4:
        return Version(parts[0], parts[1], parts[2], parts[3]);
    // Only a lone number such as 7 gets here, with a count of 1.
    default:
        return std::nullopt;
    }
}

} // namespace

Version::Version(int major, int minor)
    : m_parts{nonNegative(major), nonNegative(minor), 0, 0}
    , m_count(2)
{
}

Version::Version(int major, int minor, int build)
    : m_parts{nonNegative(major), nonNegative(minor), nonNegative(build), 0}
    , m_count(3)
{
}

Version::Version(int major, int minor, int build, int revision)
    : m_parts{nonNegative(major), nonNegative(minor), nonNegative(build), nonNegative(revision)}
    , m_count(4)
{
}

std::optional<Version> Version::parse(QStringView text)
{
    return parseParts(text.utf16(), text.size());
}

std::optional<Version> Version::parse(QLatin1StringView text)
{
    // Plain char may be signed; as uchar, byte 0xE9 widens to 0x00E9 and not to 0xFFE9.
    return parseParts(reinterpret_cast<const uchar *>(text.data()), text.size());
}

QString Version::toString() const
{
    QString text;
    text.reserve(m_count * 4);
    for (int i = 0; i < m_count; ++i) {
        if (i > 0)
            text += QLatin1Char('.');
        text += QString::number(m_parts[i]);
    }
    return text;
}

std::strong_ordering operator<=>(const Version &a, const Version &b)
{
    for (int i = 0; i < 4; ++i) {
        // part() gives -1 for an absent part, which orders it below every present one.
        if (const auto order = a.part(i) <=> b.part(i); order != 0)
            return order;
    }
    return std::strong_ordering::equal;
}

size_t qHash(const Version &version, size_t seed) noexcept
{
    return qHashMulti(seed, version.partCount(), version.part(0), version.part(1), version.part(2), version.part(3));
}

} // namespace Tavrel::Shared::Models
