#pragma once

#include "Ui/Views/Controls/ModernPageTabItem.h"

#include <QAbstractListModel>
#include <QList>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace Tavrel::Ui::Views::Controls {

// The entries of a page stack, first to last, as the breadcrumb lists them (roles `entry` and `title`). The
// list keeps copies of the entries it is given: an entry usually lives in the markup of the page that opened
// the next one, and that page goes when the next one replaces it.
//
// UI thread.
class ModernPageTabItems : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page stack owns its entries")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { EntryRole = Qt::UserRole + 1, TitleRole };

    explicit ModernPageTabItems(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return static_cast<int>(m_items.size()); }
    // Null outside the list.
    Q_INVOKABLE Tavrel::Ui::Views::Controls::ModernPageTabItem *at(int index) const;
    [[nodiscard]] ModernPageTabItem *last() const { return m_items.isEmpty() ? nullptr : m_items.last(); }
    // Appends a copy of `item` and returns it.
    ModernPageTabItem *append(const ModernPageTabItem &item);
    void removeLast();
    // The titles first to last.
    [[nodiscard]] QStringList titles() const;

Q_SIGNALS:
    void countChanged();

private:
    QList<ModernPageTabItem *> m_items;
};

} // namespace Tavrel::Ui::Views::Controls
