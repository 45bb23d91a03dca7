#pragma once

#include "Shared/Models/Enums.h"

#include <QAbstractListModel>
#include <QList>

#include <memory>

namespace Tavrel::Shared::Services {

class ICustomTab;
class TabsService;

// The open tabs in strip order, as the host page's tab view shows them. Only TabsService changes it.
class TabListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        TabIdRole = Qt::UserRole + 1,
        TabKindRole,
        ControlRole,
        // The tab itself as a QObject (the desktop's tabs are QObjects), for the view that shows its content.
        TabRole,
    };
    Q_ENUM(Role)

    explicit TabListModel(QObject *parent = nullptr);
    ~TabListModel() override;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<std::shared_ptr<ICustomTab>> &tabs() const { return m_tabs; }
    [[nodiscard]] std::shared_ptr<ICustomTab> at(int row) const;
    // -1 when the tab is not in the list.
    [[nodiscard]] int indexOf(const std::shared_ptr<ICustomTab> &tab) const;

Q_SIGNALS:
    void countChanged();

private:
    friend class TabsService;

    void append(std::shared_ptr<ICustomTab> tab, Models::Tab kind);
    void removeAt(int row);
    // Both rows must be in the list and differ.
    void move(int from, int to);
    void clear();

    QList<std::shared_ptr<ICustomTab>> m_tabs;
    // The kind of each tab, by row; ICustomTab only lets the kind be set.
    QList<Models::Tab> m_kinds;
};

} // namespace Tavrel::Shared::Services
