#pragma once

#include "Shared/Models/Main/Archive.h"
#include "Shared/ViewModels/Items/RecordListModel.h"

#include <QByteArray>
#include <QHash>
#include <QList>

namespace Tavrel::Shared::ViewModels::Items {

// The archives a list shows, in the order they were added. Archives are the same when their ids are.
class ArchiveListModel : public RecordListModel<Models::Main::Archive>
{
    Q_OBJECT

public:
    enum Role {
        ArcidRole = Qt::UserRole + 1,
        TitleRole,
        TagsRole,
        TagsCleanRole,
        IsNewRole,
        PageCountRole,
        ProgressRole,
        ExtensionRole,
        IsTankRole,
        // The whole record, for the card's view model.
        ArchiveRole,
    };
    Q_ENUM(Role)

    using RecordListModel::RecordListModel;

    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<Models::Main::Archive> &archives() const { return records(); }

protected:
    [[nodiscard]] QVariant recordData(const Models::Main::Archive &archive, int role) const override;
};

} // namespace Tavrel::Shared::ViewModels::Items
