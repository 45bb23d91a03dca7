/*
 * Maps each spread's fields to model roles for the view; a role that recordData() does not know
 * yields an invalid QVariant.
 */
#include "Shared/ViewModels/ReaderImageSetListModel.h"

namespace Tavrel::Shared::ViewModels {

QVariant ReaderImageSetListModel::recordData(const ReaderImageSet &item, int role) const
{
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

// Names the roles for QML. A new role needs an entry here and a case in recordData(); DisplayRole
// shares the left image's case.
QHash<int, QByteArray> ReaderImageSetListModel::roleNames() const
{
    return {{LeftImageRole, "leftImage"}, {RightImageRole, "rightImage"}, {WidthRole, "width"},
            {HeightRole, "height"},       {PageRole, "page"},             {TwoPagesRole, "twoPages"}};
}

} // namespace Tavrel::Shared::ViewModels
