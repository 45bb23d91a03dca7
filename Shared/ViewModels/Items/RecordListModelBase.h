#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>

namespace Tavrel::Shared::ViewModels::Items {

// The QML-facing part of a list of records: its size as a bindable count, and the roles of a plain list (a list with
// roles of its own names them itself). The records themselves live in RecordListModel.
class RecordListModelBase : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        // The whole record, for a delegate that needs more than its text.
        RecordRole = Qt::UserRole + 1,
    };
    Q_ENUM(Role)

    explicit RecordListModelBase(QObject *parent = nullptr);

    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] int count() const { return rowCount(); }

protected:
    // A row of this list; views and testers ask with the invalid index too, which is no fault worth a warning.
    [[nodiscard]] bool isRow(const QModelIndex &index) const
    {
        return index.isValid() && checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid);
    }

Q_SIGNALS:
    void countChanged();
};

} // namespace Tavrel::Shared::ViewModels::Items
