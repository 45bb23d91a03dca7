/*
 * Keeps tabs and their kinds in two parallel lists and shows them to Qt views as one flat list.
 * Both lists change inside the same begin/end pair, so views follow the change and a row means the
 * same tab in each. Where the count changes, countChanged() comes after the pair is closed.
 */
#include "Shared/Services/TabListModel.h"

#include "Shared/Services/ICustomTab.h"

namespace Tavrel::Shared::Services {

TabListModel::TabListModel(QObject *parent) : QAbstractListModel(parent) {}

TabListModel::~TabListModel() = default;

int TabListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_tabs.size());
}

QVariant TabListModel::data(const QModelIndex &index, int role) const
{
    // Turns away stale rows and indexes of other models, so the lookups by row below stay in
    // range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const std::shared_ptr<ICustomTab> &tab = m_tabs.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TabIdRole:
        return tab->customTabId();
    case TabKindRole:
        return QVariant::fromValue(m_kinds.at(index.row()));
    case ControlRole:
        return QVariant::fromValue(tab->customTabControl());
    case TabRole:
        // Null for a tab that is not a QObject. The raw pointer does not keep the tab alive.
        return QVariant::fromValue(dynamic_cast<QObject *>(tab.get()));
    default:
        return {};
    }
}

QHash<int, QByteArray> TabListModel::roleNames() const
{
    return {
        {Qt::DisplayRole, QByteArrayLiteral("display")},
        {TabIdRole, QByteArrayLiteral("tabId")},
        {TabKindRole, QByteArrayLiteral("tabKind")},
        {ControlRole, QByteArrayLiteral("control")},
        {TabRole, QByteArrayLiteral("tab")},
    };
}

std::shared_ptr<ICustomTab> TabListModel::at(int row) const
{
    if (row < 0 || row >= m_tabs.size())
        return nullptr;
    return m_tabs.at(row);
}

int TabListModel::indexOf(const std::shared_ptr<ICustomTab> &tab) const
{
    if (!tab)
        return -1;
    return static_cast<int>(m_tabs.indexOf(tab));
}

void TabListModel::append(std::shared_ptr<ICustomTab> tab, Models::Tab kind)
{
    const int row = static_cast<int>(m_tabs.size());
    beginInsertRows({}, row, row);
    m_tabs.append(std::move(tab));
    m_kinds.append(kind);
    endInsertRows();
    Q_EMIT countChanged();
}

void TabListModel::removeAt(int row)
{
    // TabsService::closeTab() passes -1 here when the tab's own clean-up has already removed it.
    if (row < 0 || row >= m_tabs.size())
        return;
    beginRemoveRows({}, row, row);
    m_tabs.removeAt(row);
    m_kinds.removeAt(row);
    endRemoveRows();
    Q_EMIT countChanged();
}

void TabListModel::move(int from, int to)
{
    // The model's destination is the row the tab goes before, counted before it leaves its own.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    // QList takes the final row, unlike the call above: moving 1 to 3 passes 4 there and 3 here,
    // while moving 3 to 1 passes 1 to both.
    m_tabs.move(from, to);
    m_kinds.move(from, to);
    endMoveRows();
}

void TabListModel::clear()
{
    // An empty list would give the range 0 to -1, which beginRemoveRows() does not accept.
    if (m_tabs.isEmpty())
        return;
    beginRemoveRows({}, 0, static_cast<int>(m_tabs.size()) - 1);
    m_tabs.clear();
    m_kinds.clear();
    endRemoveRows();
    Q_EMIT countChanged();
}

} // namespace Tavrel::Shared::Services
