/*
 * Serves archives from one of two sources: the records in m_held, or a generator overlaid with
 * m_changed, whose entries win on reads. Whether m_generate is set picks the source in each
 * method. Changing a record leaves the generator in use, while appending or removing first turns
 * the whole list into held records, because a generated record is found only by its position.
 */
#include "tools/FakeServer/FakeArchiveList.h"

#include <algorithm>
#include <utility>

namespace Tavrel::Tools {

FakeArchiveList::FakeArchiveList(QList<FakeArchive> archives)
    : m_held(std::move(archives))
{
}

FakeArchiveList::FakeArchiveList(int count, Generator generate, IdOf idOf)
    : m_count(std::max(0, count))
    , m_generate(std::move(generate))
    , m_idOf(std::move(idOf))
{
}

qsizetype FakeArchiveList::size() const
{
    return isOnDemand() ? m_count : m_held.size();
}

FakeArchive FakeArchiveList::at(qsizetype index) const
{
    if (!isOnDemand())
        return m_held.at(index);
    Q_ASSERT(index >= 0 && index < m_count);
    const auto changed = m_changed.constFind(index);
    return changed != m_changed.cend() ? *changed : m_generate(int(index));
}

QString FakeArchiveList::idAt(qsizetype index) const
{
    if (!isOnDemand())
        return m_held.at(index).id;
    Q_ASSERT(index >= 0 && index < m_count);
    // A change never moves an id.
    return m_idOf(int(index));
}

QList<FakeArchive> FakeArchiveList::toList() const
{
    if (!isOnDemand())
        return m_held;
    QList<FakeArchive> all;
    all.reserve(m_count);
    for (qsizetype i = 0; i < m_count; ++i)
        all.append(at(i));
    return all;
}

FakeArchive &FakeArchiveList::change(qsizetype index)
{
    if (!isOnDemand())
        return m_held[index];
    Q_ASSERT(index >= 0 && index < m_count);
    auto changed = m_changed.find(index);
    // The first change makes the record and keeps it, so at() finds this copy from then on.
    if (changed == m_changed.end())
        changed = m_changed.insert(index, m_generate(int(index)));
    return *changed;
}

void FakeArchiveList::append(const FakeArchive &archive)
{
    holdAll();
    m_held.append(archive);
}

void FakeArchiveList::removeAt(qsizetype index)
{
    holdAll();
    m_held.removeAt(index);
}

void FakeArchiveList::holdAll()
{
    if (!isOnDemand())
        return;
    // This must come before the clearing below: toList() reads the generator, the count and
    // m_changed.
    m_held = toList();
    m_count = 0;
    m_generate = {};
    m_idOf = {};
    m_changed.clear();
}

} // namespace Tavrel::Tools
