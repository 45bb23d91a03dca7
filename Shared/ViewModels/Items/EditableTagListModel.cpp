#include "Shared/ViewModels/Items/EditableTagListModel.h"

#include <QtGlobal>

namespace Tavrel::Shared::ViewModels::Items {

using Models::EditableTag;

EditableTagListModel::EditableTagListModel(QObject *parent)
    : RecordListModelBase(parent)
{
}

int EditableTagListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_tags.size());
}

QVariant EditableTagListModel::data(const QModelIndex &index, int role) const
{
    if (!isRow(index))
        return {};
    const EditableTag &tag = m_tags.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case TagRole:
        return tag.tag;
    case RecordRole:
        return QVariant::fromValue(tag);
    case ColorRole:
        return tag.color;
    case KindRole:
        return QVariant::fromValue(tag.kind);
    default:
        return {};
    }
}

QHash<int, QByteArray> EditableTagListModel::roleNames() const
{
    QHash<int, QByteArray> names = RecordListModelBase::roleNames();
    names.insert(TagRole, QByteArrayLiteral("tag"));
    names.insert(ColorRole, QByteArrayLiteral("color"));
    names.insert(KindRole, QByteArrayLiteral("kind"));
    return names;
}

bool EditableTagListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!isRow(index) || (role != Qt::EditRole && role != TagRole))
        return false;
    EditableTag &tag = m_tags[index.row()];
    if (tag.isAdd())
        return false;
    const QString text = value.toString();
    if (tag.tag != text) {
        tag.tag = text;
        Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, TagRole, RecordRole});
    }
    return true;
}

Qt::ItemFlags EditableTagListModel::flags(const QModelIndex &index) const
{
    if (!isRow(index))
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    return m_tags.at(index.row()).isAdd() ? flags : flags | Qt::ItemIsEditable;
}

int EditableTagListModel::indexOf(const EditableTag &tag) const
{
    return static_cast<int>(m_tags.indexOf(tag));
}

void EditableTagListModel::append(const EditableTag &tag)
{
    insert(static_cast<int>(m_tags.size()), tag);
}

void EditableTagListModel::insert(int row, const EditableTag &tag)
{
    row = qBound(0, row, static_cast<int>(m_tags.size()));
    beginInsertRows({}, row, row);
    m_tags.insert(row, tag);
    endInsertRows();
    Q_EMIT countChanged();
}

bool EditableTagListModel::remove(const EditableTag &tag)
{
    const int row = indexOf(tag);
    if (row < 0)
        return false;
    beginRemoveRows({}, row, row);
    m_tags.removeAt(row);
    endRemoveRows();
    Q_EMIT countChanged();
    return true;
}

void EditableTagListModel::clear()
{
    if (m_tags.isEmpty())
        return;
    beginResetModel();
    m_tags.clear();
    endResetModel();
    Q_EMIT countChanged();
}

} // namespace Tavrel::Shared::ViewModels::Items
