/*
 * A flat list model that stores nothing but its length and works out each number from its row.
 * fillToSize is the one place that changes the length, and it tells attached views exactly which
 * rows come or go.
 */
#include "Ui/Views/Controls/PagerControlPages.h"

#include <algorithm>

namespace Tavrel::Ui::Views::Controls {

PagerControlPages::PagerControlPages(QObject *parent)
    : QAbstractListModel(parent)
{
}

int PagerControlPages::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

QVariant PagerControlPages::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
        || role != Qt::DisplayRole)
        return {};
    return index.row() + 1;
}

QHash<int, QByteArray> PagerControlPages::roleNames() const
{
    return {{Qt::DisplayRole, QByteArrayLiteral("display")}};
}

QList<int> PagerControlPages::numbers() const
{
    QList<int> numbers;
    numbers.reserve(m_count);
    for (int number = 1; number <= m_count; ++number)
        numbers.append(number);
    return numbers;
}

void PagerControlPages::fillToSize(int size)
{
    size = std::max(size, 0);
    if (size == m_count)
        return;
    if (size < m_count) {
        // Both ends are inclusive: 10 entries cut to 3 remove rows 3 to 9, and 3 grown to 5 insert
        // rows 3 and 4. The count must change between the begin and end calls.
        beginRemoveRows({}, size, m_count - 1);
        m_count = size;
        endRemoveRows();
    } else {
        beginInsertRows({}, m_count, size - 1);
        m_count = size;
        endInsertRows();
    }
    Q_EMIT countChanged();
}

} // namespace Tavrel::Ui::Views::Controls
