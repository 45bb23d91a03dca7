/*
 * Offers two separate lists, categories and plug-ins, next to the API service. Each is open to C++
 * as a typed reference and to QML as a base-class pointer to the same object.
 */
#pragma once

#include "Shared/Models/Main/Category.h"
#include "Shared/Models/Main/Plugin.h"
#include "Shared/ViewModels/Items/RecordListModel.h"

#include <QObject>

#include <memory>

namespace Tavrel::Shared::Services {
class ApiService;
}

namespace Tavrel::Shared::ViewModels::Tools {

// The bulk editor's page: the categories and metadata plug-ins it can apply to many archives at once.
class BulkEditorViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Tavrel::Shared::ViewModels::Items::RecordListModelBase *categories READ categoriesModel CONSTANT)
    Q_PROPERTY(Tavrel::Shared::ViewModels::Items::RecordListModelBase *plugins READ pluginsModel CONSTANT)

public:
    using CategoryList = Items::RecordListModel<Models::Main::Category>;
    using PluginList = Items::RecordListModel<Models::Main::Plugin>;

    // Marked explicit because parent has a default, so without it a bare service pointer could
    // convert silently to a view model.
    explicit BulkEditorViewModel(std::shared_ptr<Services::ApiService> api, QObject *parent = nullptr);
    ~BulkEditorViewModel() override;

    [[nodiscard]] CategoryList &categories() { return m_categories; }
    [[nodiscard]] Items::RecordListModelBase *categoriesModel() { return &m_categories; }
    [[nodiscard]] PluginList &plugins() { return m_plugins; }
    [[nodiscard]] Items::RecordListModelBase *pluginsModel() { return &m_plugins; }

private:
    std::shared_ptr<Services::ApiService> m_api;
    // Both lists live inside this object, so their addresses stay the same and the CONSTANT
    // properties need no notify signal.
    CategoryList m_categories;
    PluginList m_plugins;
};

} // namespace Tavrel::Shared::ViewModels::Tools
