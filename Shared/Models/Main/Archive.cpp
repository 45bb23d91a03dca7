#include "Shared/Models/Main/Archive.h"

#include "Shared/Converters/ArchiveNewConverter.h"
#include "Shared/Json/Json.h"
#include "Shared/Models/LocalDateText.h"
#include "Shared/Models/TagNamespaceOrder.h"

#include <QLocale>
#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <limits>
#include <optional>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace Tavrel::Shared::Models::Main {

namespace {

constexpr QStringView otherNamespace = u"other";

// QChar::isSpace, with the ASCII answer inline: it runs for every tag of every archive.
inline bool isBlank(char16_t c)
{
    if (c < 0x80) [[likely]]
        return c == u' ' || (c >= 0x09 && c <= 0x0D);
    return QChar::isSpace(c);
}

bool isNumberBlank(QChar c)
{
    return c == QLatin1Char(' ') || (c.unicode() >= 0x09 && c.unicode() <= 0x0D);
}

// Blanks around an optional sign and decimal digits, within 64 bits. Besides + and -, the locale's own sign
// characters count (some write U+2212).
std::optional<qint64> parseSeconds(QStringView text)
{
    qsizetype i = 0;
    qsizetype end = text.size();
    while (i < end && isNumberBlank(text[i]))
        ++i;
    while (end > i && isNumberBlank(text[end - 1]))
        --end;
    if (i == end)
        return std::nullopt;
    bool negative = false;
    const char16_t first = text[i].unicode();
    if (first == u'-' || first == u'+') {
        negative = first == u'-';
        ++i;
    } else if (first < u'0' || first > u'9') {
        const QLocale locale;
        const QStringView rest = text.mid(i, end - i);
        if (rest.startsWith(locale.negativeSign())) {
            negative = true;
            i += locale.negativeSign().size();
        } else if (rest.startsWith(locale.positiveSign())) {
            i += locale.positiveSign().size();
        } else {
            return std::nullopt;
        }
    }
    if (i == end)
        return std::nullopt;
    // Accumulated as a negative number so that the lowest value fits.
    qint64 value = 0;
    for (; i < end; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        value = -value;
    }
    return value;
}

bool isDateNamespace(QStringView name)
{
    return name == QLatin1String("date_added") || name == QLatin1String("timestamp");
}

QStringView trimmed(QStringView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isBlank(text[from].unicode()))
        ++from;
    while (to > from && isBlank(text[to - 1].unicode()))
        --to;
    return text.mid(from, to - from);
}

// The commas and colons of a text in order, found sixteen characters at a time: the tags of a whole library pass
// through here, and QStringView::indexOf pays a substring search's set-up for each single character.
class SeparatorScanner
{
public:
    SeparatorScanner(const char16_t *text, qsizetype size)
        : m_text(text)
        , m_size(size)
    {
    }

    // The index of the next comma or colon, or -1 at the end.
    qsizetype next()
    {
        while (m_mask == 0) {
            if (m_block >= m_size)
                return -1;
            load();
        }
        const int bit = std::countr_zero(m_mask);
        m_mask &= m_mask - 1;
        return m_base + bit;
    }

private:
    void load()
    {
        m_base = m_block;
#if defined(__SSE2__)
        if (m_block + 16 <= m_size) {
            const __m128i *chars = reinterpret_cast<const __m128i *>(m_text + m_block);
            const __m128i low = _mm_loadu_si128(chars);
            const __m128i high = _mm_loadu_si128(chars + 1);
            const __m128i comma = _mm_set1_epi16(',');
            const __m128i colon = _mm_set1_epi16(':');
            const __m128i lowHits = _mm_or_si128(_mm_cmpeq_epi16(low, comma), _mm_cmpeq_epi16(low, colon));
            const __m128i highHits = _mm_or_si128(_mm_cmpeq_epi16(high, comma), _mm_cmpeq_epi16(high, colon));
            // Each hit is 0xFFFF: packed to one byte per character, one mask bit each.
            m_mask = unsigned(_mm_movemask_epi8(_mm_packs_epi16(lowHits, highHits)));
            m_block += 16;
            return;
        }
#endif
        m_mask = 0;
        const qsizetype end = std::min(m_block + 16, m_size);
        for (qsizetype i = m_block; i < end; ++i) {
            if (m_text[i] == u',' || m_text[i] == u':')
                m_mask |= 1u << (i - m_block);
        }
        m_block = end;
    }

    const char16_t *m_text;
    qsizetype m_size;
    qsizetype m_block = 0;
    qsizetype m_base = 0;
    unsigned m_mask = 0;
};

const char16_t *utf16(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.constData());
}

// Calls `visit(from, to, colon)` for each tag of a tags text: the piece between two commas trimmed to
// [from, to), and its first colon (-1 for none). Empty pieces are left out, pieces of blanks are not.
template<typename Visit>
void forEachTag(const char16_t *text, qsizetype size, Visit visit)
{
    SeparatorScanner scanner(text, size);
    qsizetype pos = 0;
    while (pos <= size) {
        // The next comma ends the piece; the first colon met on the way splits it.
        qsizetype comma = size;
        qsizetype colon = -1;
        for (qsizetype found; (found = scanner.next()) >= 0;) {
            if (text[found] == u',') {
                comma = found;
                break;
            }
            if (colon < 0)
                colon = found;
        }
        qsizetype from = pos;
        qsizetype to = comma;
        pos = comma + 1;
        if (to == from)
            continue;
        while (from < to && isBlank(text[from]))
            ++from;
        while (to > from && isBlank(text[to - 1]))
            --to;
        visit(from, to, colon);
    }
}

// Whether the colon at `colon` ends a namespace "rating" in any case that starts its piece (after blanks): then it
// is the piece's first colon, and the piece a rating tag.
bool isRatingColon(const char16_t *text, qsizetype colon)
{
    static constexpr char16_t rating[] = u"rating";
    constexpr qsizetype length = 6;
    if (colon < length)
        return false;
    const qsizetype start = colon - length;
    for (qsizetype i = 0; i < length; ++i) {
        char16_t c = text[start + i];
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        if (c != rating[i])
            return false;
    }
    qsizetype before = start - 1;
    while (before >= 0 && isBlank(text[before]))
        --before;
    return before < 0 || text[before] == u',';
}

// A rating tag's colon follows its "g" (or "G"): these are the colons looked at closer. The text is narrowed to
// bytes for the comparison (a character beyond Latin-1 becomes 0 or 0xFF, neither of them a colon or a "g"). Bit i
// of `colons` and `gs` is set for a colon and a "g" at `pos + i`; `before` holds whether the character before
// the block is a "g".
inline unsigned ratingColons(unsigned colons, unsigned gs, unsigned before)
{
    return colons & ((gs << 1) | before);
}

bool isG(const char16_t *text, qsizetype pos)
{
    return pos > 0 && (text[pos - 1] | 0x20) == u'g';
}

#if defined(__SSE2__)
template<typename Take>
qsizetype scanRatingColons(const char16_t *text, qsizetype pos, qsizetype size, Take &take)
{
    const __m128i colon = _mm_set1_epi8(':');
    const __m128i lowerCase = _mm_set1_epi8(0x20);
    const __m128i g = _mm_set1_epi8('g');
    unsigned before = isG(text, pos);
    for (; pos + 16 <= size; pos += 16) {
        const __m128i *at = reinterpret_cast<const __m128i *>(text + pos);
        const __m128i bytes = _mm_packus_epi16(_mm_loadu_si128(at), _mm_loadu_si128(at + 1));
        const unsigned gs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(bytes, lowerCase), g)));
        const unsigned colons = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, colon)));
        for (unsigned hits = ratingColons(colons, gs, before); hits != 0; hits &= hits - 1)
            take(pos + std::countr_zero(hits));
        before = gs >> 15;
    }
    if (pos == size || size < 16)
        return pos;
    // The last few characters as one block that ends with the text, without the colons already looked at.
    const qsizetype start = size - 16;
    const __m128i *at = reinterpret_cast<const __m128i *>(text + start);
    const __m128i bytes = _mm_packus_epi16(_mm_loadu_si128(at), _mm_loadu_si128(at + 1));
    const unsigned gs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(bytes, lowerCase), g)));
    const unsigned colons = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, colon))) & (~0u << (pos - start));
    for (unsigned hits = ratingColons(colons, gs, isG(text, start)); hits != 0; hits &= hits - 1)
        take(start + std::countr_zero(hits));
    return size;
}

#if defined(__GNUC__)
// Thirty-two characters at a time where the processor has AVX2.
template<typename Take>
__attribute__((target("avx2"))) qsizetype scanRatingColonsWide(const char16_t *text, qsizetype pos, qsizetype size,
                                                                Take &take)
{
    const __m256i colon = _mm256_set1_epi8(':');
    const __m256i lowerCase = _mm256_set1_epi8(0x20);
    const __m256i g = _mm256_set1_epi8('g');
    unsigned before = isG(text, pos);
    for (; pos + 32 <= size; pos += 32) {
        const __m256i *at = reinterpret_cast<const __m256i *>(text + pos);
        // The packing works within each half: its quarters come out as 0, 2, 1, 3.
        const __m256i bytes = _mm256_permute4x64_epi64(
            _mm256_packus_epi16(_mm256_loadu_si256(at), _mm256_loadu_si256(at + 1)), 0xD8);
        const unsigned gs = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_or_si256(bytes, lowerCase), g)));
        const unsigned colons = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, colon)));
        for (unsigned hits = ratingColons(colons, gs, before); hits != 0; hits &= hits - 1)
            take(pos + std::countr_zero(hits));
        before = gs >> 31;
    }
    return pos;
}

bool detectWide()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

const bool hasWide = detectWide();
#endif
#endif

// The stars of the last rating tag, -1 without one. It runs for every archive that is read, and nearly every
// block of the text has no colon after a "g".
float ratingOf(const char16_t *text, qsizetype size)
{
    float stars = -1;
    const auto take = [&](qsizetype colon) {
        if (!isRatingColon(text, colon))
            return;
        qsizetype count = 0;
        for (qsizetype i = colon + 1; i < size && text[i] != u','; ++i)
            count += text[i] == u'\u2B50';
        stars = float(count);
    };
    qsizetype pos = 0;
#if defined(__SSE2__)
#if defined(__GNUC__)
    if (hasWide)
        pos = scanRatingColonsWide(text, pos, size, take);
#endif
    pos = scanRatingColons(text, pos, size, take);
#endif
    for (; pos < size; ++pos) {
        if (text[pos] == u':' && isG(text, pos))
            take(pos);
    }
    return stars;
}

struct GroupBuilder
{
    int id;
    bool other;
    int rank;
};

// One tag of a tags text: where its trimmed text stands, where its first colon is (-1 for none) and its
// group's place in the sorted groups.
struct TagSlot
{
    qsizetype from;
    qsizetype to;
    qsizetype colon;
    qsizetype group;
};

} // namespace

const Json::Fields<Archive> &Archive::jsonFields()
{
    static const Json::Fields<Archive> fields{
        Json::field("arcid", &Archive::arcid),
        Json::field("isnew", &Archive::isnew, Converters::ArchiveNewConverter{}),
        Json::field("extension", &Archive::extension),
        Json::field("tags", &Archive::tags),
        Json::field("title", &Archive::title),
        Json::field("pagecount", &Archive::pagecount),
        Json::field("progress", &Archive::progress),
        Json::field("lastreadtime", &Archive::lastreadtime),
        Json::field("size", &Archive::size),
        Json::field("filename", &Archive::filename),
        Json::field("summary", &Archive::summary),
        Json::field("toc", &Archive::toc),
    };
    return fields;
}

bool Archive::isTank() const
{
    return extension.endsWith(QLatin1String("tank"));
}

QString Archive::lastReadTimeString() const
{
    const QString text = LocalDateText::format(lastreadtime);
    return text.isNull() ? QString::number(lastreadtime) : text;
}

void Archive::updateTags()
{
    if (tags.isNull())
        tags = QLatin1String("");
    m_parsedTags = tags;
    rating = ratingOf(utf16(m_parsedTags), m_parsedTags.size());
}

QString Archive::tagsClean() const
{
    QString clean;
    clean.reserve(m_parsedTags.size() + 2);
    const char16_t *text = utf16(m_parsedTags);
    forEachTag(text, m_parsedTags.size(), [&](qsizetype from, qsizetype to, qsizetype colon) {
        const QStringView full(text + from, to - from);
        clean.append(colon < 0 ? full : trimmed(full.sliced(colon + 1 - from)));
        clean.append(QLatin1String(", "));
    });
    // Trimmed, then every trailing comma dropped: "a,b, " ends in "b, " (its blank piece makes an empty entry).
    const QStringView view = trimmed(clean);
    qsizetype length = view.size();
    while (length > 0 && view[length - 1] == QLatin1Char(','))
        --length;
    return view.first(length).toString();
}

QList<ArchiveTagsGroup> Archive::tagsGroups() const
{
    TagNamespaceOrder &order = TagNamespaceOrder::forThisThread();
    QVarLengthArray<GroupBuilder, 32> builders;
    QVarLengthArray<TagSlot, 64> slots;
    const char16_t *text = utf16(m_parsedTags);
    forEachTag(text, m_parsedTags.size(), [&](qsizetype from, qsizetype to, qsizetype colon) {
        const QStringView name = colon >= 0 ? QStringView(text + from, colon - from) : otherNamespace;
        const int id = order.idOf(name);
        qsizetype group = 0;
        while (group < builders.size() && builders[group].id != id)
            ++group;
        if (group == builders.size())
            builders.append(GroupBuilder{id, name == otherNamespace, 0});
        slots.append(TagSlot{from, to, colon, group});
    });

    // Ranks are read only now: a namespace met for the first time in this parse moves the ones after it.
    QVarLengthArray<qsizetype, 32> sorted(builders.size());
    for (qsizetype g = 0; g < builders.size(); ++g) {
        sorted[g] = g;
        builders[g].rank = builders[g].other ? std::numeric_limits<int>::max() : order.rankOf(builders[g].id);
    }
    std::sort(sorted.begin(), sorted.end(),
              [&builders](qsizetype left, qsizetype right) { return builders[left].rank < builders[right].rank; });
    QVarLengthArray<qsizetype, 32> place(builders.size());
    for (qsizetype g = 0; g < sorted.size(); ++g)
        place[sorted[g]] = g;

    QList<ArchiveTagsGroup> groups(builders.size());
    for (const TagSlot &slot : slots) {
        const QStringView full(text + slot.from, slot.to - slot.from);
        ArchiveTagsGroup &group = groups[place[slot.group]];
        if (group.tags.isEmpty())
            group.tagNamespace = (slot.colon < 0 ? otherNamespace : full.first(slot.colon - slot.from)).toString();
        ArchiveTagsGroupTag &tag = group.tags.emplace_back();
        tag.fullTag = full.toString();
        tag.tagNamespace = group.tagNamespace;
        if (slot.colon < 0) {
            tag.tag = tag.fullTag;
            continue;
        }
        const QStringView value = full.sliced(slot.colon + 1 - slot.from);
        QString date;
        if (isDateNamespace(group.tagNamespace)) {
            // A number beyond the years 1 to 9999 has no date: the tag keeps its text rather than fail the list.
            if (const auto seconds = parseSeconds(value))
                date = LocalDateText::format(*seconds);
        }
        tag.tag = date.isNull() ? value.toString() : date;
    }
    return groups;
}

QVariantList Archive::tagsGroupList() const
{
    const QList<ArchiveTagsGroup> groups = tagsGroups();
    QVariantList list;
    list.reserve(groups.size());
    for (const ArchiveTagsGroup &group : groups)
        list.append(QVariant::fromValue(group));
    return list;
}

void Archive::onDeserialized()
{
    updateTags();
    serverProgress = progress;
    // Servers report 0 for an archive never opened; the reader counts from page 1.
    if (progress == 0)
        progress = 1;
}

} // namespace Tavrel::Shared::Models::Main
