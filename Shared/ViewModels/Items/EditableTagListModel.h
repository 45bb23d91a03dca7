#pragma once

#include "Shared/Models/EditableTag.h"
#include "Shared/ViewModels/Items/RecordListModel.h"

namespace Tavrel::Shared::ViewModels::Items {

// The archive editor's tag items in their order. New tags go in before the add item that ends the list, and each
// item's text, colour and kind are roles of their own. Items are found by the tags' equality, so the add item is
// never found.
class EditableTagListModel : public RecordListModel<Models::EditableTag>
{
    Q_OBJECT

public:
    enum Role {
        TagRole = RecordRole + 1,
        ColorRole,
        KindRole,
    };
    Q_ENUM(Role)

    using RecordListModel::RecordListModel;

    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    // The text of a tag item is what the user types into it; the add item has none to edit.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;

protected:
    [[nodiscard]] QVariant recordData(const Models::EditableTag &tag, int role) const override;
};

} // namespace Tavrel::Shared::ViewModels::Items
