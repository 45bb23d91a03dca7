#include "Shared/ViewModels/Items/ArchiveListModel.h"

#include <QVariant>

#include <stdexcept>

namespace Tavrel::Shared::ViewModels::Items {

ArchiveListModel::ArchiveListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int ArchiveListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ArchiveListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Models::Main::Archive &archive = m_archives.at(index.row());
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

QHash<int, QByteArray> ArchiveListModel::roleNames() const
{
    return {
        {ArcidRole, "arcid"},         {TitleRole, "title"},         {TagsRole, "tags"},
        {TagsCleanRole, "tagsClean"}, {IsNewRole, "isNew"},         {PageCountRole, "pageCount"},
        {ProgressRole, "progress"},   {ExtensionRole, "extension"}, {IsTankRole, "isTank"},
        {ArchiveRole, "archive"},
    };
}

const Models::Main::Archive &ArchiveListModel::at(int row) const
{
    if (row < 0 || row >= count())
        throw std::out_of_range("archive list row out of range");
    return m_archives.at(row);
}

int ArchiveListModel::indexOf(const Models::Main::Archive &archive) const
{
    return static_cast<int>(m_archives.indexOf(archive));
}

void ArchiveListModel::append(const Models::Main::Archive &archive)
{
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    m_archives.append(archive);
    endInsertRows();
    Q_EMIT countChanged();
}

bool ArchiveListModel::remove(const Models::Main::Archive &archive)
{
    const int row = indexOf(archive);
    if (row < 0)
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    m_archives.removeAt(row);
    endRemoveRows();
    Q_EMIT countChanged();
    return true;
}

void ArchiveListModel::clear()
{
    if (m_archives.isEmpty())
        return;
    beginResetModel();
    m_archives.clear();
    endResetModel();
    Q_EMIT countChanged();
}

} // namespace Tavrel::Shared::ViewModels::Items
