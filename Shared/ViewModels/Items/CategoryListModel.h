#pragma once

#include "Shared/Models/Main/Category.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace Tavrel::Shared::ViewModels::Items {

// The categories a list shows, with whether each is selected. The selection is not kept here: the owner answers
// for it, so that taking a row out of the list and putting it back never changes what is selected. Writing the
// selected role only asks the owner to change it.
class CategoryListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        PinnedRole,
        SelectedRole,
        // A change of the selection is on its way to the server.
        PendingRole,
    };
    Q_ENUM(Role)

    using Predicate = std::function<bool(const QString &id)>;

    explicit CategoryListModel(QObject *parent = nullptr);

    // Both may be left empty: nothing is selected or pending then.
    void setSelectedPredicate(Predicate selected) { m_selected = std::move(selected); }
    void setPendingPredicate(Predicate pending) { m_pending = std::move(pending); }

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return static_cast<int>(m_categories.size()); }
    [[nodiscard]] const QList<Models::Main::Category> &categories() const { return m_categories; }
    // -1 when no row shows the category.
    [[nodiscard]] int indexOfId(const QString &id) const;

    void append(const Models::Main::Category &category);
    void removeAt(int row);
    void clear();
    // The owner's answer for the category changed; nothing happens when no row shows it.
    void selectionChanged(const QString &id);

Q_SIGNALS:
    void countChanged();
    void selectionRequested(const QString &id, bool selected);

private:
    QList<Models::Main::Category> m_categories;
    Predicate m_selected;
    Predicate m_pending;
};

} // namespace Tavrel::Shared::ViewModels::Items
