#pragma once

#include "Shared/Models/Main/Archive.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>

namespace Tavrel::Shared::ViewModels::Items {

// The archives a list shows, in the order they were added. Archives are the same when their ids are.
class ArchiveListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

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

    explicit ArchiveListModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return static_cast<int>(m_archives.size()); }
    [[nodiscard]] const QList<Models::Main::Archive> &archives() const { return m_archives; }
    // Raises std::out_of_range for a row outside the list.
    [[nodiscard]] const Models::Main::Archive &at(int row) const;
    [[nodiscard]] int indexOf(const Models::Main::Archive &archive) const;

    void append(const Models::Main::Archive &archive);
    // False when the archive is not in the list.
    bool remove(const Models::Main::Archive &archive);
    void clear();

Q_SIGNALS:
    void countChanged();

private:
    QList<Models::Main::Archive> m_archives;
};

} // namespace Tavrel::Shared::ViewModels::Items
