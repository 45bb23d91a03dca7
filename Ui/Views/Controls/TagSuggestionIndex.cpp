#include "Ui/Views/Controls/TagSuggestionIndex.h"

#include <QHash>

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Tavrel::Ui::Views::Controls {

namespace {

// The first place of the needle in the text, or null. A search in UTF-8 finds what one in characters finds (no
// character's bytes start inside another's).
const char *find(const char *text, qsizetype size, const char *needle, qsizetype length)
{
    if (length == 1)
        return static_cast<const char *>(std::memchr(text, needle[0], size_t(size)));
    qsizetype at = 0;
#if defined(__SSE2__)
    // Sixteen places at a time, kept only where both the needle's first and last bytes are in place: typed
    // fragments are short, and this passes over the text several times faster than the C library's memmem.
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[length - 1]);
    for (; at + length - 1 + 16 <= size; at += 16) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at));
        const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at + length - 1));
        auto places = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last))));
        for (; places != 0; places &= places - 1) {
            const char *place = text + at + std::countr_zero(places);
            if (std::memcmp(place + 1, needle + 1, size_t(length - 2)) == 0)
                return place;
        }
    }
#endif
    if (size - at < length)
        return nullptr;
    return static_cast<const char *>(memmem(text + at, size_t(size - at), needle, size_t(length)));
}

} // namespace

TagSuggestionIndex::TagSuggestionIndex(QList<Shared::Models::Main::TagStats> tags)
    : m_tags(std::move(tags))
{
    QHash<QString, int> namespaceIds;
    std::vector<int> namespaceOf;
    m_namespaced.reserve(m_tags.size());
    namespaceOf.reserve(size_t(m_tags.size()));
    for (const Shared::Models::Main::TagStats &tag : std::as_const(m_tags)) {
        m_namespaced.append(tag.getNamespacedTag());
        const QString lowered = tag._namespace.toLower();
        auto known = namespaceIds.constFind(lowered);
        if (known == namespaceIds.cend()) {
            known = namespaceIds.insert(lowered, int(m_namespaces.size()));
            m_namespaces.push_back({lowered, 0, 0});
        }
        ++m_namespaces[size_t(*known)].endSlot;
        namespaceOf.push_back(*known);
    }
    qsizetype slots = 0;
    for (Namespace &space : m_namespaces) {
        space.firstSlot = slots;
        slots += space.endSlot;
        space.endSlot = space.firstSlot;
    }
    // Within its namespace's run, each tag keeps the statistics' order.
    m_tagAt.resize(size_t(m_tags.size()));
    for (qsizetype tag = 0; tag < m_tags.size(); ++tag)
        m_tagAt[size_t(m_namespaces[size_t(namespaceOf[size_t(tag)])].endSlot++)] = int(tag);
    m_starts.reserve(size_t(m_tags.size()) + 1);
    for (const int tag : m_tagAt) {
        m_starts.push_back(m_folded.size());
        m_folded += m_namespaced.at(tag).toCaseFolded().toUtf8();
        m_folded += '\0';
    }
    m_starts.push_back(m_folded.size());
}

bool TagSuggestionIndex::isFor(const QList<Shared::Models::Main::TagStats> &tags) const
{
    return tags.size() == m_tags.size() && tags.constData() == m_tags.constData();
}

std::vector<bool> TagSuggestionIndex::excludedFrom(const QStringList &excludedNamespaces) const
{
    std::vector<bool> excluded(m_namespaces.size());
    for (size_t i = 0; i < m_namespaces.size(); ++i)
        excluded[i] = excludedNamespaces.contains(m_namespaces[i].lowered);
    return excluded;
}

TagSuggestions TagSuggestionIndex::suggestions(const QString &fragment, const QString &lead,
                                               const QStringList &excludedNamespaces) const
{
    const std::vector<bool> excluded = excludedFrom(excludedNamespaces);
    // The tags kept, one bit each by their place in the statistics, which is the order they are offered in.
    std::vector<quint64> kept(size_t(m_tags.size() + 63) / 64);
    qsizetype count = 0;
    const auto mark = [&kept, &count](qsizetype tag) {
        kept[size_t(tag) / 64] |= quint64(1) << (size_t(tag) % 64);
        ++count;
    };
    const QByteArray folded = fragment.toCaseFolded().toUtf8();
    // A NUL would match where one tag's text ends: such a fragment is compared with each tag's own text.
    const bool byTag = folded.contains('\0');
    const char *const text = m_folded.constData();
    for (size_t space = 0; space < m_namespaces.size(); ++space) {
        if (excluded[space])
            continue;
        if (folded.isEmpty() || byTag) {
            for (qsizetype slot = m_namespaces[space].firstSlot; slot < m_namespaces[space].endSlot; ++slot) {
                const int tag = m_tagAt[size_t(slot)];
                if (!byTag || m_namespaced.at(tag).contains(fragment, Qt::CaseInsensitive))
                    mark(tag);
            }
            continue;
        }
        qsizetype slot = m_namespaces[space].firstSlot;
        const qsizetype end = m_starts[size_t(m_namespaces[space].endSlot)];
        qsizetype from = m_starts[size_t(slot)];
        while (from < end) {
            const char *found = find(text + from, end - from, folded.constData(), folded.size());
            if (!found)
                break;
            // The hits come in the text's order: the slot holding one is a few steps on from the last.
            const qsizetype hit = found - text;
            while (m_starts[size_t(slot) + 1] <= hit)
                ++slot;
            mark(m_tagAt[size_t(slot)]);
            // The search goes on at the next tag, so each tag is kept once.
            from = m_starts[size_t(++slot)];
        }
    }
    return keep(kept, count, lead);
}

TagSuggestions TagSuggestionIndex::keep(const std::vector<quint64> &kept, qsizetype count, const QString &lead) const
{
    TagSuggestions offered;
    offered.m_namespaced = m_namespaced;
    offered.m_lead = lead;
    offered.m_kept.reserve(size_t(count));
    for (size_t word = 0; word < kept.size(); ++word) {
        for (quint64 bits = kept[word]; bits != 0; bits &= bits - 1)
            offered.m_kept.push_back(int(word * 64) + std::countr_zero(bits));
    }
    return offered;
}

QString TagSuggestions::at(qsizetype row) const
{
    if (row < 0 || row >= size())
        return QString();
    const QString &tag = m_namespaced.at(m_kept[size_t(row)]);
    if (m_lead.isEmpty())
        return tag;
    // Made at its size and filled by plain copies: a third faster than appending to it.
    QString led(m_lead.size() + tag.size(), Qt::Uninitialized);
    std::copy_n(m_lead.constData(), m_lead.size(), led.data());
    std::copy_n(tag.constData(), tag.size(), led.data() + m_lead.size());
    return led;
}

QStringList TagSuggestions::toStringList() const
{
    QStringList texts;
    texts.reserve(size());
    for (qsizetype row = 0; row < size(); ++row)
        texts.append(at(row));
    return texts;
}

} // namespace Tavrel::Ui::Views::Controls
