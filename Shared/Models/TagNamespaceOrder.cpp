#include "Shared/Models/TagNamespaceOrder.h"

#include <algorithm>
#include <optional>

namespace Tavrel::Shared::Models {

namespace {

// FNV-1a over the UTF-16 units: inline, and namespaces are short.
size_t hashOf(QStringView text)
{
    size_t hash = 1469598103934665603ull;
    for (const QChar c : text) {
        hash ^= c.unicode();
        hash *= 1099511628211ull;
    }
    return hash;
}

// Namespaces are a handful of characters: a plain loop beats a call to memcmp.
bool sameText(const QString &a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    const QChar *left = a.constData();
    const QChar *right = b.data();
    for (qsizetype i = 0; i < b.size(); ++i) {
        if (left[i] != right[i])
            return false;
    }
    return true;
}

} // namespace

TagNamespaceOrder &TagNamespaceOrder::forThisThread()
{
    thread_local std::optional<TagNamespaceOrder> table;
    const QLocale current;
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
    for (auto it = position; it != m_sorted.end(); ++it)
        m_entries[size_t(*it)].rank = int(it - m_sorted.begin());
    return id;
}

} // namespace Tavrel::Shared::Models
