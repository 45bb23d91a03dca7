#include "Shared/ViewModels/ImagePageSetListModel.h"

namespace Tavrel::Shared::ViewModels {

int ImagePageSetListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ImagePageSetListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto &item = m_items.at(index.row());
    switch (role) {
    case IdRole:
        return item.id;
    case Qt::DisplayRole:
    case ImageRole:
        return item.image;
    case PageRole:
        return item.page;
    default:
        return {};
    }
}

QHash<int, QByteArray> ImagePageSetListModel::roleNames() const
{
    return {{IdRole, "id"}, {ImageRole, "image"}, {PageRole, "page"}};
}

void ImagePageSetListModel::append(const ImagePageSet &item)
{
    const auto row = int(m_items.size());
    beginInsertRows({}, row, row);
    m_items.append(item);
    endInsertRows();
    Q_EMIT countChanged();
}

void ImagePageSetListModel::clear()
{
    if (m_items.isEmpty())
        return;
    beginResetModel();
    m_items.clear();
    endResetModel();
    Q_EMIT countChanged();
}

} // namespace Tavrel::Shared::ViewModels
