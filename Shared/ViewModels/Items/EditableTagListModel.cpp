/*
 * Adds roles for a tag's text, colour and kind to the plain record list and lets views edit the
 * text in place. setData() and flags() draw the same line: an add item can be selected but not
 * edited. An edit is written straight into the stored record, without asking an owner first.
 */
#include "Shared/ViewModels/Items/EditableTagListModel.h"

namespace Tavrel::Shared::ViewModels::Items {

using Models::EditableTag;

QVariant EditableTagListModel::recordData(const EditableTag &tag, int role) const
{
    switch (role) {
    case Qt::EditRole:
    case TagRole:
        return tag.tag;
    case ColorRole:
        return tag.color;
    case KindRole:
        return QVariant::fromValue(tag.kind);
    default:
        // The roles here are numbered after RecordRole, so the base's display and record roles
        // keep their numbers and are answered there.
        return RecordListModel::recordData(tag, role);
    }
}

QHash<int, QByteArray> EditableTagListModel::roleNames() const
{
    QHash<int, QByteArray> names = RecordListModel::roleNames();
    names.insert(TagRole, QByteArrayLiteral("tag"));
    names.insert(ColorRole, QByteArrayLiteral("color"));
    names.insert(KindRole, QByteArrayLiteral("kind"));
    return names;
}

bool EditableTagListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!isRow(index) || (role != Qt::EditRole && role != TagRole))
        return false;
    EditableTag &tag = recordAt(index.row());
    if (tag.isAdd())
        return false;
    const QString text = value.toString();
    if (tag.tag != text) {
        tag.tag = text;
        // The base answers the display and record roles from this same record, so views showing
        // those must read again too. Unchanged text is accepted without a signal.
        Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, TagRole, RecordRole});
    }
    return true;
}

Qt::ItemFlags EditableTagListModel::flags(const QModelIndex &index) const
{
    if (!isRow(index))
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    return records().at(index.row()).isAdd() ? flags : flags | Qt::ItemIsEditable;
}

} // namespace Tavrel::Shared::ViewModels::Items
