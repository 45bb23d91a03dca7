/*
 * Declares a QObject that owns a list of category records and offers it to the view together with
 * a loading flag. The list is a direct member, so the pointer the view reads stays the same for
 * the object's whole life and only the rows change. Delete messages come in through the private
 * receive, while filling the list is left to callers of categories().
 */
#pragma once

#include "Shared/Models/Main/Category.h"
#include "Shared/ViewModels/Items/RecordListModel.h"

#include <QObject>

#include <memory>

namespace Tavrel::Shared::Messages {
// A forward declaration is enough, because the message is only taken by reference here.
class DeleteCategoryMessage;
}

namespace Tavrel::Shared::Services {
class ApiService;
class ArchivesService;
class SettingsService;
class TabsService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Shared::ViewModels {

// The categories tab: the server's categories, kept free of any the server has deleted.
class CategoriesViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Tavrel::Shared::ViewModels::Items::RecordListModelBase *categories READ categoriesModel CONSTANT)
    Q_PROPERTY(bool loading READ loading WRITE setLoading NOTIFY loadingChanged)

public:
    using CategoryList = Items::RecordListModel<Models::Main::Category>;

    CategoriesViewModel(std::shared_ptr<Services::SettingsService> settings,
                        std::shared_ptr<Services::ArchivesService> archives, std::shared_ptr<Services::ApiService> api,
                        std::shared_ptr<Services::TabsService> tabs, QObject *parent = nullptr);
    ~CategoriesViewModel() override;

    [[nodiscard]] CategoryList &categories() { return m_categories; }
    // The same list as categories(), as a base-class pointer for the property. It must not be
    // deleted by the caller.
    [[nodiscard]] Items::RecordListModelBase *categoriesModel() { return &m_categories; }

    // True until the list has been filled once.
    [[nodiscard]] bool loading() const { return m_loading; }
    void setLoading(bool value);

Q_SIGNALS:
    void loadingChanged();

private:
    void receive(const Messages::DeleteCategoryMessage &message);

    std::shared_ptr<Services::SettingsService> m_settings;
    std::shared_ptr<Services::ArchivesService> m_archives;
    std::shared_ptr<Services::ApiService> m_api;
    std::shared_ptr<Services::TabsService> m_tabs;
    CategoryList m_categories;
    // Starts true, so a view bound before the first fill shows the loading state.
    bool m_loading = true;
};

} // namespace Tavrel::Shared::ViewModels
