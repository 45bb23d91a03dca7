#pragma once

#include "tools/FakeServer/FakeRecords.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <iterator>

namespace Tavrel::Tools {

// The library's archives in their order: a list held in memory, or the first `count` archives of a generator,
// each made again whenever it is read, so that a library the size real users keep is never held as a whole. The
// records changed since are kept beside the generator. Copies are cheap and never see each other's changes.
class FakeArchiveList
{
public:
    using Generator = std::function<FakeArchive(int index)>;
    using IdOf = std::function<QString(int index)>;

    // Reads give records by value; a range-for binds them to a const reference all the same.
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = FakeArchive;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = FakeArchive;

        const_iterator() = default;
        const_iterator(const FakeArchiveList *list, qsizetype index)
            : m_list(list)
            , m_index(index)
        {
        }
        FakeArchive operator*() const { return m_list->at(m_index); }
        const_iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_index;
            return before;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b)
        {
            return a.m_list == b.m_list && a.m_index == b.m_index;
        }

    private:
        const FakeArchiveList *m_list = nullptr;
        qsizetype m_index = 0;
    };

    FakeArchiveList() = default;
    explicit FakeArchiveList(QList<FakeArchive> archives);
    // `idOf(i)` is `generate(i).id`, for less.
    FakeArchiveList(int count, Generator generate, IdOf idOf);

    [[nodiscard]] bool isOnDemand() const { return bool(m_generate); }
    [[nodiscard]] qsizetype size() const;
    [[nodiscard]] bool isEmpty() const { return size() == 0; }
    [[nodiscard]] FakeArchive at(qsizetype index) const;
    [[nodiscard]] QString idAt(qsizetype index) const;
    [[nodiscard]] QList<FakeArchive> toList() const;
    // For code written against the plain list; makes every archive of a list made on demand.
    operator QList<FakeArchive>() const { return toList(); }
    [[nodiscard]] const_iterator begin() const { return const_iterator(this, 0); }
    [[nodiscard]] const_iterator end() const { return const_iterator(this, size()); }

    // The record to change in place; one made on demand is kept from then on.
    FakeArchive &change(qsizetype index);
    // A list made on demand is held in memory from then on: the positions of the records move.
    void append(const FakeArchive &archive);
    void removeAt(qsizetype index);

private:
    void holdAll();

    QList<FakeArchive> m_held;
    int m_count = 0;
    Generator m_generate;
    IdOf m_idOf;
    QHash<qsizetype, FakeArchive> m_changed;
};

} // namespace Tavrel::Tools
