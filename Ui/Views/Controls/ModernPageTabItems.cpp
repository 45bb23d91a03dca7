/*
 * Presents the entries as a flat list model to views and as a stack to its owner, since entries
 * are added and removed only at the end. Every change is announced to the views around the edit
 * itself, and countChanged() follows once the list is consistent.
 */
#include "Ui/Views/Controls/ModernPageTabItems.h"

namespace Tavrel::Ui::Views::Controls {

ModernPageTabItems::ModernPageTabItems(QObject *parent) : QAbstractListModel(parent) {}

int ModernPageTabItems::rowCount(const QModelIndex &parent) const
{
    // Entries have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : count();
}

QVariant ModernPageTabItems::data(const QModelIndex &index, int role) const
{
    // An invalid index has row -1, for which at() gives null, so it yields an empty value.
    ModernPageTabItem *item = index.parent().isValid() ? nullptr : at(index.row());
    if (!item)
        return {};
    switch (role) {
    case EntryRole: return QVariant::fromValue(item);
    case TitleRole:
    case Qt::DisplayRole: return item->title();
    default: return {};
    }
}

QHash<int, QByteArray> ModernPageTabItems::roleNames() const
{
    return {{EntryRole, "entry"}, {TitleRole, "title"}};
}

ModernPageTabItem *ModernPageTabItems::at(int index) const
{
    return index >= 0 && index < count() ? m_items.at(index) : nullptr;
}

ModernPageTabItem *ModernPageTabItems::append(const ModernPageTabItem &item)
{
    auto *copy = new ModernPageTabItem(item.title(), item.page(), item.parameter(), this);
    // The new row is the old count, so it must be announced before the append: with three entries
    // it is row 3.
    beginInsertRows({}, count(), count());
    m_items.append(copy);
    endInsertRows();
    Q_EMIT countChanged();
    return copy;
}

void ModernPageTabItems::removeLast()
{
    if (m_items.isEmpty())
        return;
    beginRemoveRows({}, count() - 1, count() - 1);
    ModernPageTabItem *gone = m_items.takeLast();
    endRemoveRows();
    // Deletion waits for the event loop, as a handler of these signals may still be using the
    // entry.
    gone->deleteLater();
    Q_EMIT countChanged();
}

QStringList ModernPageTabItems::titles() const
{
    QStringList titles;
    for (const ModernPageTabItem *item : m_items)
        titles.append(item->title());
    return titles;
}

} // namespace Tavrel::Ui::Views::Controls
