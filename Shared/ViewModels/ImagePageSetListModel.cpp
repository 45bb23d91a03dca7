/*
 * Maps the fields of a page record to model roles and gives those roles the names that delegates
 * use.
 */
#include "Shared/ViewModels/ImagePageSetListModel.h"

namespace Tavrel::Shared::ViewModels {

QVariant ImagePageSetListModel::recordData(const ImagePageSet &item, int role) const
{
    switch (role) {
    case IdRole:
        return item.id;
    // Plain item views, which ask for the display role, get the image path.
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

} // namespace Tavrel::Shared::ViewModels
