#pragma once

#include "Shared/Models/Main/Category.h"
#include "Shared/ViewModels/Items/CategoryListModel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace Tavrel::Shared::ViewModels {

// Behind the dialog that puts one archive into the server's categories and takes it out again. It offers the
// static categories only (the server fills dynamic ones itself) and keeps the selection over all of them, so the
// search box filtering rows in and out never touches the server: only a toggle by the user does, and a toggle
// the server refuses is turned back.
//
// Lives on the UI thread; the dialog makes one per opening and keeps it as long as it is open.
class CategoryArchiveViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Tavrel::Shared::ViewModels::Items::CategoryListModel *categories READ categories CONSTANT)
    Q_PROPERTY(QString archiveId READ archiveId CONSTANT)
    Q_PROPERTY(QString searchText READ searchText WRITE search NOTIFY searchTextChanged)
    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY selectedIdsChanged)

public:
    explicit CategoryArchiveViewModel(QString archiveId, QObject *parent = nullptr);
    ~CategoryArchiveViewModel() override;

    // The categories shown, after filtering.
    [[nodiscard]] Items::CategoryListModel *categories() const { return m_categories; }
    [[nodiscard]] QString archiveId() const { return m_archiveId; }
    [[nodiscard]] QString searchText() const { return m_searchText; }
    // Every static category loaded, in the server's order.
    [[nodiscard]] const QList<Models::Main::Category> &allCategories() const { return m_all; }
    // The selected categories, shown or filtered out, in the server's order.
    [[nodiscard]] QList<Models::Main::Category> selectedCategories() const;
    [[nodiscard]] QStringList selectedIds() const;
    [[nodiscard]] bool isSelected(const QString &categoryId) const { return m_selected.contains(categoryId); }
    [[nodiscard]] bool isPending(const QString &categoryId) const { return m_pending.contains(categoryId); }

    // Fills the lists from the server and selects the categories that hold the archive; the search text stays
    // applied. Without a reply nothing changes.
    QCoro::Task<> load();
    // Takes the member lists of the known categories from the server again, and with them the selection of those
    // not being changed right now. New categories are not added and gone ones not removed.
    QCoro::Task<> reload();
    // Filters the shown categories by name, case-insensitively; the empty text shows all. Rows that stay keep
    // their places, rows that come back go to the end. Never calls the server.
    Q_INVOKABLE void search(const QString &text);

    // The server calls themselves; on success the membership and the selection follow. False on failure, and
    // nothing changes then.
    QCoro::Task<bool> addToCategory(QString categoryId);
    QCoro::Task<bool> removeFromCategory(QString categoryId);

    // The user's toggle: shows the new state at once and turns it back when the server refuses. False for a
    // category that is not offered or is still being changed; true when there was nothing to change.
    QCoro::Task<bool> toggle(QString categoryId, bool selected);

    // Fire-and-forget forms for the view.
    Q_INVOKABLE void loadCommand();
    // Toggles, then reloads the member lists.
    Q_INVOKABLE void setSelected(const QString &categoryId, bool selected);

Q_SIGNALS:
    void searchTextChanged();
    void selectedIdsChanged();

private:
    [[nodiscard]] int indexInAll(const QString &categoryId) const;
    [[nodiscard]] bool toggledSince(const QString &categoryId, quint64 mark) const;
    [[nodiscard]] bool holdsArchive(const Models::Main::Category &category) const;
    void setSelectedLocally(const QString &categoryId, bool selected);
    void setPending(const QString &categoryId, bool pending);
    void applyFilter();

    QCoro::Task<> toggleThenReload(QString categoryId, bool selected);

    QString m_archiveId;
    QString m_searchText;
    Items::CategoryListModel *m_categories = nullptr;
    QList<Models::Main::Category> m_all;
    QSet<QString> m_selected;
    QSet<QString> m_pending;
    // When each category was last toggled, on a counter that every toggle moves on: a list the server sent before
    // a toggle began is older than the user's choice and must not undo it.
    QHash<QString, quint64> m_toggledAt;
    quint64 m_toggles = 0;
};

} // namespace Tavrel::Shared::ViewModels
