#pragma once

#include "Shared/Models/Main/Category.h"
#include "Shared/ViewModels/Items/RecordListModel.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace Tavrel::Shared::ViewModels::Items {

// The categories a list shows, with whether each is selected. The selection is not kept here: the owner answers
// for it, so that taking a row out of the list and putting it back never changes what is selected. Writing the
// selected role only asks the owner to change it.
class CategoryListModel : public RecordListModel<Models::Main::Category>
{
    Q_OBJECT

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

    using RecordListModel::RecordListModel;

    // Both may be left empty: nothing is selected or pending then.
    void setSelectedPredicate(Predicate selected) { m_selected = std::move(selected); }
    void setPendingPredicate(Predicate pending) { m_pending = std::move(pending); }

    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<Models::Main::Category> &categories() const { return records(); }
    // -1 when no row shows the category.
    [[nodiscard]] int indexOfId(const QString &id) const;

    // The owner's answer for the category changed; nothing happens when no row shows it.
    void selectionChanged(const QString &id);

Q_SIGNALS:
    void selectionRequested(const QString &id, bool selected);

protected:
    [[nodiscard]] QVariant recordData(const Models::Main::Category &category, int role) const override;

private:
    Predicate m_selected;
    Predicate m_pending;
};

} // namespace Tavrel::Shared::ViewModels::Items
