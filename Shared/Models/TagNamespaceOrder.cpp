/*
 * Gives each namespace text an integer id and keeps a collation rank for it. idOf() probes a hash
 * table; on a miss it appends an entry, enlarges the slots if needed, inserts the id in collation
 * order and renumbers from there. Each thread has its own table, so nothing is locked.
 */
#include "Shared/Models/TagNamespaceOrder.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace Tavrel::Shared::Models {

namespace {

// Four UTF-16 units at a time, the rest one by one: namespaces are short, and each tag of each archive
// hashes and compares one.
quint64 word(const QChar *text)
{
    quint64 value;
    // Copied because a QChar pointer may lack the alignment a quint64 read requires.
    std::memcpy(&value, text, sizeof(value));
    return value;
}

size_t hashOf(QStringView text)
{
    quint64 hash = quint64(text.size()) * 0x9E3779B97F4A7C15ull;
    qsizetype i = 0;
    for (; i + 4 <= text.size(); i += 4)
        hash = (hash ^ word(text.data() + i)) * 0x100000001B3ull;
    for (; i < text.size(); ++i)
        hash = (hash ^ text[i].unicode()) * 0x100000001B3ull;
    return size_t(hash ^ (hash >> 32));
}

bool sameText(const QString &a, QStringView b)
{
    // Equal sizes also keep the block reads below inside both texts.
    if (a.size() != b.size())
        return false;
    qsizetype i = 0;
    for (; i + 4 <= b.size(); i += 4) {
        if (word(a.constData() + i) != word(b.data() + i))
            return false;
    }
    for (; i < b.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

} // namespace

TagNamespaceOrder &TagNamespaceOrder::forThisThread()
{
    thread_local std::optional<TagNamespaceOrder> table;
    const QLocale current;
    // Ranks depend on the collator, so a new locale needs a new table, not just an emptied one.
    if (!table || table->m_locale != current)
        table.emplace(current);
    else if (table->size() > MaxEntries)
        table->clear();
    return *table;
}

TagNamespaceOrder::TagNamespaceOrder(const QLocale &locale)
    : m_locale(locale)
    , m_collator(locale)
{
    clear();
}

void TagNamespaceOrder::clear()
{
    m_entries.clear();
    m_sorted.clear();
    m_slots.assign(64, 0);
}

void TagNamespaceOrder::grow()
{
    // A slot depends on the mask, so every id is placed again from its stored hash.
    m_slots.assign(m_slots.size() * 2, 0);
    const size_t mask = m_slots.size() - 1;
    for (size_t id = 0; id < m_entries.size(); ++id) {
        size_t slot = m_entries[id].hash & mask;
        while (m_slots[slot] != 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = int(id) + 1;
    }
}

int TagNamespaceOrder::idOf(QStringView name)
{
    const size_t hash = hashOf(name);
    const size_t mask = m_slots.size() - 1;
    size_t slot = hash & mask;
    // Ends at a free slot, and there is always one: the 33rd entry already doubles 64 slots to
    // 128.
    while (const int stored = m_slots[slot]) {
        const Entry &entry = m_entries[size_t(stored - 1)];
        if (entry.hash == hash && sameText(entry.text, name))
            return stored - 1;
        slot = (slot + 1) & mask;
    }

    const int id = int(m_entries.size());
    m_entries.push_back(Entry{name.toString(), hash, 0});
    m_slots[slot] = id + 1;
    if (m_entries.size() * 2 > m_slots.size())
        grow();

    const QString &text = m_entries.back().text;
    const auto place = std::upper_bound(m_sorted.begin(), m_sorted.end(), id, [&](int, int other) {
        return m_collator.compare(text, m_entries[size_t(other)].text) < 0;
    });
    const auto position = m_sorted.insert(place, id);
    // With artist at rank 0 and series at 1, adding group gives it rank 1 and moves series to 2;
    // ids stay unchanged.
    for (auto it = position; it != m_sorted.end(); ++it)
        m_entries[size_t(*it)].rank = int(it - m_sorted.begin());
    return id;
}

} // namespace Tavrel::Shared::Models
