#pragma once

#include "Shared/ViewModels/Items/RecordListModelBase.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <concepts>
#include <stdexcept>

namespace Tavrel::Shared::ViewModels::Items {

// A list of records in the order they were added, and every change to it announced to the views. Records are found
// by their own equality (the id for archives, categories and tankoubons, either order of the pair for an archive
// hit). The plain list shows the record's text form where it has one and the record itself; a list with roles of
// its own answers them in recordData() and names them in roleNames(), numbering them from Qt::UserRole + 1.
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
        if (!isRow(index))
            return {};
        return recordData(m_records.at(index.row()), role);
    }

    [[nodiscard]] const QList<T> &records() const { return m_records; }
    // Raises std::out_of_range for a row outside the list.
    [[nodiscard]] const T &at(int row) const
    {
        if (row < 0 || row >= m_records.size())
            throw std::out_of_range("list row out of range");
        return m_records.at(row);
    }
    // -1 when the record is not in the list.
    [[nodiscard]] int indexOf(const T &record) const { return static_cast<int>(m_records.indexOf(record)); }

    void append(const T &record) { insert(static_cast<int>(m_records.size()), record); }

    // Becomes row `row`; a row outside the list is taken as its nearest end.
    void insert(int row, const T &record)
    {
        row = qBound(0, row, static_cast<int>(m_records.size()));
        beginInsertRows({}, row, row);
        m_records.insert(row, record);
        endInsertRows();
        Q_EMIT countChanged();
    }

    // The records arrive as one insertion, so a view lays them out once; nothing happens for none.
    void appendAll(const QList<T> &records)
    {
        if (records.isEmpty())
            return;
        const int first = static_cast<int>(m_records.size());
        beginInsertRows({}, first, first + static_cast<int>(records.size()) - 1);
        m_records.append(records);
        endInsertRows();
        Q_EMIT countChanged();
    }

    // False when the record is not in the list.
    bool remove(const T &record)
    {
        const int row = indexOf(record);
        if (row < 0)
            return false;
        removeAt(row);
        return true;
    }

    // A row outside the list changes nothing.
    void removeAt(int row)
    {
        if (row < 0 || row >= m_records.size())
            return;
        beginRemoveRows({}, row, row);
        m_records.removeAt(row);
        endRemoveRows();
        Q_EMIT countChanged();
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

protected:
    // For a list whose rows can be edited in place; the row must be one of the list's, and the caller announces
    // the change.
    [[nodiscard]] T &recordAt(int row) { return m_records[row]; }

    // What the row of the record shows for the role; an unknown role shows nothing.
    [[nodiscard]] virtual QVariant recordData(const T &record, int role) const
    {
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

private:
    QList<T> m_records;
};

} // namespace Tavrel::Shared::ViewModels::Items
