/*
 * Answers a view's role requests for a single archive and names those roles for QML, while the
 * rows and their change signals come from RecordListModel.
 */
#include "Shared/ViewModels/Items/ArchiveListModel.h"

#include <QVariant>

namespace Tavrel::Shared::ViewModels::Items {

QVariant ArchiveListModel::recordData(const Models::Main::Archive &archive, int role) const
{
    // ArcidRole has the same number as the base's RecordRole, Qt::UserRole + 1, so asking for that
    // number gives the id here; the whole record comes under ArchiveRole.
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return archive.title;
    case ArcidRole:
        return archive.arcid;
    case TagsRole:
        return archive.tags;
    case TagsCleanRole:
        return archive.tagsClean();
    case IsNewRole:
        return archive.isnew;
    case PageCountRole:
        return archive.pagecount;
    case ProgressRole:
        return archive.progress;
    case ExtensionRole:
        return archive.extension;
    case IsTankRole:
        return archive.isTank();
    case ArchiveRole:
        return QVariant::fromValue(archive);
    default:
        return {};
    }
}

// Replaces the base's names, so QML finds no display or record role here.
QHash<int, QByteArray> ArchiveListModel::roleNames() const
{
    return {
        {ArcidRole, "arcid"},         {TitleRole, "title"},         {TagsRole, "tags"},
        {TagsCleanRole, "tagsClean"}, {IsNewRole, "isNew"},         {PageCountRole, "pageCount"},
        {ProgressRole, "progress"},   {ExtensionRole, "extension"}, {IsTankRole, "isTank"},
        {ArchiveRole, "archive"},
    };
}

} // namespace Tavrel::Shared::ViewModels::Items
