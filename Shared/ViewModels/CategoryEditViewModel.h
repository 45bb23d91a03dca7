/*
 * Declares the state behind a category editor: a name the view can read and write, and a list of
 * archives it can read. The name reports changes through its signal, while the archive list keeps
 * one address and reports through its own model signals.
 */
#pragma once

#include "Shared/ViewModels/Items/ArchiveListModel.h"

#include <QObject>
#include <QString>

#include <memory>

namespace Tavrel::Shared::Services {
class ApiService;
}

namespace Tavrel::Shared::ViewModels {

// The category editor tab: the category's name being edited and the archives it holds.
class CategoryEditViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(Tavrel::Shared::ViewModels::Items::ArchiveListModel *archives READ archivesModel CONSTANT)

public:
    explicit CategoryEditViewModel(std::shared_ptr<Services::ApiService> api, QObject *parent = nullptr);
    ~CategoryEditViewModel() override;

    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString &value);

    [[nodiscard]] Items::ArchiveListModel &archives() { return m_archives; }
    [[nodiscard]] Items::ArchiveListModel *archivesModel() { return &m_archives; }

Q_SIGNALS:
    void nameChanged();

private:
    std::shared_ptr<Services::ApiService> m_api;
    QString m_name;
    // A direct member, so archivesModel() stays valid exactly as long as this object does.
    Items::ArchiveListModel m_archives;
};

} // namespace Tavrel::Shared::ViewModels
