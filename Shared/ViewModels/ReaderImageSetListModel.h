#pragma once

#include "Shared/ViewModels/ReaderImageSet.h"

#include <QAbstractListModel>
#include <QList>

namespace Tavrel::Shared::ViewModels {

// The reader's spreads in reading order.
class ReaderImageSetListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { LeftImageRole = Qt::UserRole + 1, RightImageRole, WidthRole, HeightRole, PageRole, TwoPagesRole };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return int(m_items.size()); }
    [[nodiscard]] const QList<ReaderImageSet> &items() const { return m_items; }
    // The spreads of a build arrive together, as one insertion.
    void append(const QList<ReaderImageSet> &items);
    void clear();

Q_SIGNALS:
    void countChanged();

private:
    QList<ReaderImageSet> m_items;
};

} // namespace Tavrel::Shared::ViewModels
