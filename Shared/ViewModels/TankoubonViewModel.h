/*
 * Pairs an archive list with a loading flag for one tankoubon's tab. The list is reached as a
 * reference from C++ and as a pointer from QML, and both lead to the same object. Nothing in this
 * class ties the flag to the list, so the code that fills the list also has to call
 * setLoading(false).
 */
#pragma once

#include "Shared/ViewModels/Base/TankoubonBaseViewModel.h"
#include "Shared/ViewModels/Items/ArchiveListModel.h"

#include <memory>

namespace Tavrel::Shared::Messages {
// A forward declaration is enough here, since receive() takes the message by reference; the source
// file includes the full type.
class DeleteArchiveMessage;
}

namespace Tavrel::Shared::Services {
class ApiService;
class IDispatcherService;
class ImagesService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Shared::ViewModels {

// The tab of one tankoubon: its archives, kept free of any the server has deleted.
class TankoubonViewModel : public Base::TankoubonBaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(Tavrel::Shared::ViewModels::Items::ArchiveListModel *archives READ archivesModel CONSTANT)
    Q_PROPERTY(bool loading READ loading WRITE setLoading NOTIFY loadingChanged)

public:
    TankoubonViewModel(std::shared_ptr<Services::SettingsService> settings,
                       std::shared_ptr<Services::ArchivesService> archives, std::shared_ptr<Services::TabsService> tabs,
                       std::shared_ptr<Services::ApiService> api,
                       std::shared_ptr<Services::IDispatcherService> dispatcher,
                       std::shared_ptr<Services::ImagesService> images, QObject *parent = nullptr);
    ~TankoubonViewModel() override;

    [[nodiscard]] Items::ArchiveListModel &archives() { return m_archiveList; }
    [[nodiscard]] Items::ArchiveListModel *archivesModel() { return &m_archiveList; }

    // True until the archives have been filled once.
    [[nodiscard]] bool loading() const { return m_loading; }
    void setLoading(bool value);

Q_SIGNALS:
    void loadingChanged();

private:
    void receive(const Messages::DeleteArchiveMessage &message);

    std::shared_ptr<Services::ApiService> m_api;
    std::shared_ptr<Services::IDispatcherService> m_dispatcher;
    std::shared_ptr<Services::ImagesService> m_images;
    Items::ArchiveListModel m_archiveList;
    // Starts as true, so a binding that reads loading before the first setLoading(false) already
    // sees the tab as loading.
    bool m_loading = true;
};

} // namespace Tavrel::Shared::ViewModels
