#pragma once

#include <QCollator>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <vector>

namespace Tavrel::Shared::Models {

// The collation order of the tag namespaces one thread has met, for sorting an archive's tag groups.
//
// A library repeats a few dozen namespaces over 100 000 archives. Each namespace is collated once, when it is
// first met, and from then on has an integer rank: sorting the groups of an archive compares integers, where
// the collator would cost ~50 ns a comparison. Lookups hash the text in place, without making a QString.
class TagNamespaceOrder
{
public:
    // This thread's table, emptied first when the default locale changed or it has grown past its bound (a
    // server that invents namespaces without end must not grow it without end). Call once per parse: ids stay
    // valid until the next call on the thread.
    [[nodiscard]] static TagNamespaceOrder &forThisThread();

    explicit TagNamespaceOrder(const QLocale &locale);

    // An id for the namespace, the same for the same text until the table is emptied.
    [[nodiscard]] int idOf(QStringView name);
    // The namespace's place in the locale's collation among all the table holds; compare ranks only after the
    // last idOf() of a parse (a new namespace moves the ones after it).
    [[nodiscard]] int rankOf(int id) const { return m_entries[size_t(id)].rank; }
    [[nodiscard]] const QString &textOf(int id) const { return m_entries[size_t(id)].text; }
    [[nodiscard]] int size() const { return int(m_entries.size()); }

    static constexpr int MaxEntries = 4096;

private:
    struct Entry
    {
        QString text;
        size_t hash = 0;
        int rank = 0;
    };

    void clear();
    void grow();

    QLocale m_locale;
    QCollator m_collator;
    std::vector<Entry> m_entries;
    // Entry ids in collation order.
    std::vector<int> m_sorted;
    // Open addressing: entry id + 1, 0 for a free slot. A power of two at most half full.
    std::vector<int> m_slots;
};

} // namespace Tavrel::Shared::Models
