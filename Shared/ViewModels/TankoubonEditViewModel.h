/*
 * Joins the services of an editing tab with one archive list that lives inside the object. C++
 * code reaches the list by reference, and QML gets the same object as a pointer through the
 * archives property, so both see one set of rows.
 */
#pragma once

#include "Shared/ViewModels/Base/TankoubonBaseViewModel.h"
#include "Shared/ViewModels/Items/ArchiveListModel.h"

#include <memory>

namespace Tavrel::Shared::Services {
class ApiService;
class PlatformService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Shared::ViewModels {

// The tankoubon editor tab: the archives of the tankoubon being edited.
class TankoubonEditViewModel : public Base::TankoubonBaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(Tavrel::Shared::ViewModels::Items::ArchiveListModel *archives READ archivesModel CONSTANT)

public:
    TankoubonEditViewModel(std::shared_ptr<Services::SettingsService> settings,
                           std::shared_ptr<Services::ArchivesService> archives,
                           std::shared_ptr<Services::TabsService> tabs, std::shared_ptr<Services::ApiService> api,
                           std::shared_ptr<Services::PlatformService> platform, QObject *parent = nullptr);
    ~TankoubonEditViewModel() override;

    [[nodiscard]] Items::ArchiveListModel &archives() { return m_archiveList; }
    [[nodiscard]] Items::ArchiveListModel *archivesModel() { return &m_archiveList; }

private:
    std::shared_ptr<Services::ApiService> m_api;
    std::shared_ptr<Services::PlatformService> m_platform;
    // Held by value, so its address stays fixed for the life of this object, which is what lets
    // the archives property be CONSTANT.
    Items::ArchiveListModel m_archiveList;
};

} // namespace Tavrel::Shared::ViewModels
