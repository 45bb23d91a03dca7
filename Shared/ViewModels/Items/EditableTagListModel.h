#pragma once

#include "Shared/Models/EditableTag.h"
#include "Shared/ViewModels/Items/RecordListModelBase.h"

#include <QList>

namespace Tavrel::Shared::ViewModels::Items {

// The archive editor's tag items in their order. Unlike a plain record list it takes an item at any row (new tags
// go in before the add item that ends the list), and it shows each item's text, colour and kind as roles of
// their own. Items are found by the tags' equality, so the add item is never found.
class EditableTagListModel : public RecordListModelBase
{
    Q_OBJECT

public:
    enum Role {
        TagRole = RecordRole + 1,
        ColorRole,
        KindRole,
    };
    Q_ENUM(Role)

    explicit EditableTagListModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    // The text of a tag item is what the user types into it; the add item has none to edit.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;

    [[nodiscard]] const QList<Models::EditableTag> &records() const { return m_tags; }
    // -1 when no item equals the tag.
    [[nodiscard]] int indexOf(const Models::EditableTag &tag) const;

    void append(const Models::EditableTag &tag);
    // Becomes row `row`; a row outside the list is taken as its nearest end.
    void insert(int row, const Models::EditableTag &tag);
    // The first item equal to the tag; false when there is none.
    bool remove(const Models::EditableTag &tag);
    void clear();

private:
    QList<Models::EditableTag> m_tags;
};

} // namespace Tavrel::Shared::ViewModels::Items
