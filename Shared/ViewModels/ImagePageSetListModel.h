#pragma once

#include "Shared/ViewModels/ImagePageSet.h"

#include <QAbstractListModel>
#include <QList>

namespace Tavrel::Shared::ViewModels {

// An archive's page overview, one row per page in server order.
class ImagePageSetListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, ImageRole, PageRole };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return int(m_items.size()); }
    [[nodiscard]] const QList<ImagePageSet> &items() const { return m_items; }
    void append(const ImagePageSet &item);
    void clear();

Q_SIGNALS:
    void countChanged();

private:
    QList<ImagePageSet> m_items;
};

} // namespace Tavrel::Shared::ViewModels
