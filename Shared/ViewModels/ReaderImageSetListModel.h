#pragma once

#include "Shared/ViewModels/Items/RecordListModel.h"
#include "Shared/ViewModels/ReaderImageSet.h"

#include <QList>

namespace Tavrel::Shared::ViewModels {

// The reader's spreads in reading order.
class ReaderImageSetListModel : public Items::RecordListModel<ReaderImageSet>
{
    Q_OBJECT

public:
    enum Role { LeftImageRole = Qt::UserRole + 1, RightImageRole, WidthRole, HeightRole, PageRole, TwoPagesRole };

    using RecordListModel::RecordListModel;

    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<ReaderImageSet> &items() const { return records(); }
    // The spreads of a build arrive together, as one insertion; this hides the one-record append on purpose, so
    // that a build is never announced spread by spread.
    void append(const QList<ReaderImageSet> &items) { appendAll(items); }

protected:
    [[nodiscard]] QVariant recordData(const ReaderImageSet &item, int role) const override;
};

} // namespace Tavrel::Shared::ViewModels
