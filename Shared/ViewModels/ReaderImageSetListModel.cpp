#include "Shared/ViewModels/ReaderImageSetListModel.h"

namespace Tavrel::Shared::ViewModels {

int ReaderImageSetListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ReaderImageSetListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto &item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case LeftImageRole:
        return item.leftImage;
    case RightImageRole:
        return item.rightImage;
    case WidthRole:
        return item.width;
    case HeightRole:
        return item.height;
    case PageRole:
        return item.page;
    case TwoPagesRole:
        return item.twoPages;
    default:
        return {};
    }
}

QHash<int, QByteArray> ReaderImageSetListModel::roleNames() const
{
    return {{LeftImageRole, "leftImage"}, {RightImageRole, "rightImage"}, {WidthRole, "width"},
            {HeightRole, "height"},       {PageRole, "page"},             {TwoPagesRole, "twoPages"}};
}

void ReaderImageSetListModel::append(const QList<ReaderImageSet> &items)
{
    if (items.isEmpty())
        return;
    const auto first = int(m_items.size());
    beginInsertRows({}, first, first + int(items.size()) - 1);
    m_items.append(items);
    endInsertRows();
    Q_EMIT countChanged();
}

void ReaderImageSetListModel::clear()
{
    if (m_items.isEmpty())
        return;
    beginResetModel();
    m_items.clear();
    endResetModel();
    Q_EMIT countChanged();
}

} // namespace Tavrel::Shared::ViewModels
