/*
 * Declares a list model over page records, leaving row storage to the base template and adding
 * only the roles.
 */
#pragma once

#include "Shared/ViewModels/ImagePageSet.h"
#include "Shared/ViewModels/Items/RecordListModel.h"

#include <QList>

namespace Tavrel::Shared::ViewModels {

// An archive's page overview, one row per page in server order.
class ImagePageSetListModel : public Items::RecordListModel<ImagePageSet>
{
    Q_OBJECT

public:
    // Starts above Qt::UserRole to stay clear of Qt's own roles. A new role also needs a case in
    // recordData and a name in roleNames.
    enum Role { IdRole = Qt::UserRole + 1, ImageRole, PageRole };

    using RecordListModel::RecordListModel;

    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<ImagePageSet> &items() const { return records(); }

protected:
    [[nodiscard]] QVariant recordData(const ImagePageSet &item, int role) const override;
};

} // namespace Tavrel::Shared::ViewModels
