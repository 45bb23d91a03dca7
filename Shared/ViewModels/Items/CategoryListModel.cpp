/*
 * Lists categories whose selected and pending states are asked of the owner's predicates at each
 * read and are not stored in the rows. A write from a view leaves the model as it was and goes out
 * as selectionRequested. Once its answer has changed, the owner calls selectionChanged(), which
 * makes the views read the states again.
 */
#include "Shared/ViewModels/Items/CategoryListModel.h"

#include <QVariant>

namespace Tavrel::Shared::ViewModels::Items {

QVariant CategoryListModel::recordData(const Models::Main::Category &category, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return category.name;
    case IdRole:
        return category.id;
    case PinnedRole:
        return category.pinned;
    case SelectedRole:
        return m_selected && m_selected(category.id);
    case Qt::CheckStateRole:
        return (m_selected && m_selected(category.id)) ? Qt::Checked : Qt::Unchecked;
    case PendingRole:
        return m_pending && m_pending(category.id);
    default:
        return {};
    }
}

// True means that the request was sent, not that the selection changed. For Qt::CheckStateRole a
// partly checked value counts as not selected.
bool CategoryListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!isRow(index))
        return false;
    bool selected = false;
    if (role == SelectedRole)
        selected = value.toBool();
    else if (role == Qt::CheckStateRole)
        selected = value.toInt() == Qt::Checked;
    else
        return false;
    // The row changes when the owner says so, through selectionChanged.
    Q_EMIT selectionRequested(categories().at(index.row()).id, selected);
    return true;
}

Qt::ItemFlags CategoryListModel::flags(const QModelIndex &index) const
{
    if (!isRow(index))
        return Qt::NoItemFlags;
    // Qt's standard delegate toggles a checkbox through setData() only on rows with
    // ItemIsUserCheckable.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> CategoryListModel::roleNames() const
{
    return {
        {IdRole, "id"}, {NameRole, "name"}, {PinnedRole, "pinned"}, {SelectedRole, "selected"}, {PendingRole, "pending"},
    };
}

int CategoryListModel::indexOfId(const QString &id) const
{
    // Categories are the same when their ids are.
    Models::Main::Category wanted;
    wanted.id = id;
    return indexOf(wanted);
}

void CategoryListModel::selectionChanged(const QString &id)
{
    const int row = indexOfId(id);
    if (row < 0)
        return;
    const QModelIndex changed = index(row);
    // PendingRole goes along with both selection roles, so the owner can also call this when only
    // the pending answer has moved.
    Q_EMIT dataChanged(changed, changed, {SelectedRole, Qt::CheckStateRole, PendingRole});
}

} // namespace Tavrel::Shared::ViewModels::Items
