/*
 * Names the two roles of a plain list for QML; a derived list can add to these names or replace
 * them.
 */
#include "Shared/ViewModels/Items/RecordListModelBase.h"

namespace Tavrel::Shared::ViewModels::Items {

RecordListModelBase::RecordListModelBase(QObject *parent)
    : QAbstractListModel(parent)
{
}

QHash<int, QByteArray> RecordListModelBase::roleNames() const
{
    return {
        {Qt::DisplayRole, QByteArrayLiteral("display")},
        {RecordRole, QByteArrayLiteral("record")},
    };
}

} // namespace Tavrel::Shared::ViewModels::Items
