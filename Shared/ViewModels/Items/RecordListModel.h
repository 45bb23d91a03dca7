#pragma once

#include "Shared/ViewModels/Items/RecordListModelBase.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <concepts>

namespace Tavrel::Shared::ViewModels::Items {

// A list of plain records in the order they were added. Records are found by their own equality (the id for
// categories and tankoubons, either order of the pair for an archive hit). The display role is the record's text
// form where it has one.
template<typename T>
class RecordListModel : public RecordListModelBase
{
public:
    explicit RecordListModel(QObject *parent = nullptr)
        : RecordListModelBase(parent)
    {
    }

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_records.size());
    }

    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const T &record = m_records.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            if constexpr (requires { { record.toString() } -> std::convertible_to<QString>; })
                return record.toString();
            else
                return {};
        case RecordRole:
            return QVariant::fromValue(record);
        default:
            return {};
        }
    }

    [[nodiscard]] const QList<T> &records() const { return m_records; }
    [[nodiscard]] int indexOf(const T &record) const { return static_cast<int>(m_records.indexOf(record)); }

    void append(const T &record)
    {
        const int row = static_cast<int>(m_records.size());
        beginInsertRows({}, row, row);
        m_records.append(record);
        endInsertRows();
        Q_EMIT countChanged();
    }

    // False when the record is not in the list.
    bool remove(const T &record)
    {
        const int row = indexOf(record);
        if (row < 0)
            return false;
        beginRemoveRows({}, row, row);
        m_records.removeAt(row);
        endRemoveRows();
        Q_EMIT countChanged();
        return true;
    }

    void clear()
    {
        if (m_records.isEmpty())
            return;
        beginResetModel();
        m_records.clear();
        endResetModel();
        Q_EMIT countChanged();
    }

private:
    QList<T> m_records;
};

} // namespace Tavrel::Shared::ViewModels::Items
