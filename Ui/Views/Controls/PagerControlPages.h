#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace Tavrel::Ui::Views::Controls {

// The page numbers the pager's drop-down lists: entry i is the number i + 1. Entries are only trimmed from the
// end or appended, never rebuilt, so the drop-down keeps its selection while the count changes.
//
// UI thread.
class PagerControlPages : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the pager owns its pages")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit PagerControlPages(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return m_count; }
    // The numbers as the drop-down holds them.
    [[nodiscard]] QList<int> numbers() const;
    // Trims to `size` entries or appends the numbers up to it; a negative size empties the list.
    void fillToSize(int size);

Q_SIGNALS:
    void countChanged();

private:
    int m_count = 0;
};

} // namespace Tavrel::Ui::Views::Controls
