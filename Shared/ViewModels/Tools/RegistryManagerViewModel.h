/*
 * Offers QML two record lists and one editable string. The lists live inside the object and are
 * handed out in two forms: by reference with their record type for C++ callers, and as base-class
 * pointers for the properties.
 */
#pragma once

#include "Shared/Models/Main/Registry.h"
#include "Shared/Models/Main/RegistryIndexPlugin.h"
#include "Shared/ViewModels/Items/RecordListModel.h"

#include <QObject>
#include <QString>

#include <memory>

namespace Tavrel::Shared::Services {
class ApiService;
}

namespace Tavrel::Shared::ViewModels::Tools {

// The plug-in registry manager's page: the server's registries, the plug-ins of the chosen one's index and the
// address typed for a new registry.
class RegistryManagerViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Tavrel::Shared::ViewModels::Items::RecordListModelBase *registries READ registriesModel CONSTANT)
    Q_PROPERTY(Tavrel::Shared::ViewModels::Items::RecordListModelBase *plugins READ pluginsModel CONSTANT)
    Q_PROPERTY(QString registryUrl READ registryUrl WRITE setRegistryUrl NOTIFY registryUrlChanged)

public:
    using RegistryList = Items::RecordListModel<Models::Main::Registry>;
    using PluginList = Items::RecordListModel<Models::Main::RegistryIndexPlugin>;

    explicit RegistryManagerViewModel(std::shared_ptr<Services::ApiService> api, QObject *parent = nullptr);
    ~RegistryManagerViewModel() override;

    [[nodiscard]] RegistryList &registries() { return m_registries; }
    // Points at a member, so the address stays the same for the object's whole life, as the
    // CONSTANT property requires.
    [[nodiscard]] Items::RecordListModelBase *registriesModel() { return &m_registries; }
    [[nodiscard]] PluginList &plugins() { return m_plugins; }
    [[nodiscard]] Items::RecordListModelBase *pluginsModel() { return &m_plugins; }

    [[nodiscard]] QString registryUrl() const { return m_registryUrl; }
    // Stores the text as given, without trimming or checking it.
    void setRegistryUrl(const QString &value);

Q_SIGNALS:
    void registryUrlChanged();

private:
    // Shared ownership: the service lives at least as long as this object.
    std::shared_ptr<Services::ApiService> m_api;
    RegistryList m_registries;
    PluginList m_plugins;
    QString m_registryUrl;
};

} // namespace Tavrel::Shared::ViewModels::Tools
