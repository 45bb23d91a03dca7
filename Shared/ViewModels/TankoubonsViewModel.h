/*
 * Holds the tankoubon list and the loading flag behind the tab that shows them. Unlike the view
 * model of a single tankoubon, it derives straight from QObject, so it stores all five services
 * itself and hands none to a base. C++ code works on the typed list, and QML sees the same object
 * through a base-class pointer.
 */
#pragma once

#include "Shared/Models/Main/Tankoubon.h"
#include "Shared/ViewModels/Items/RecordListModel.h"

#include <QObject>

#include <memory>

namespace Tavrel::Shared::Messages {
class DeleteTankoubonMessage;
}

namespace Tavrel::Shared::Services {
class ApiService;
class ArchivesService;
class IDispatcherService;
class SettingsService;
class TabsService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Shared::ViewModels {

// The tankoubons tab: the server's tankoubons, kept free of any the server has deleted.
class TankoubonsViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Tavrel::Shared::ViewModels::Items::RecordListModelBase *tankoubons READ tankoubonsModel CONSTANT)
    Q_PROPERTY(bool loading READ loading WRITE setLoading NOTIFY loadingChanged)

public:
    using TankoubonList = Items::RecordListModel<Models::Main::Tankoubon>;

    // The API service comes before the tabs service here, while TankoubonViewModel takes tabs
    // first; mind the order when copying a call.
    TankoubonsViewModel(std::shared_ptr<Services::SettingsService> settings,
                        std::shared_ptr<Services::ArchivesService> archives, std::shared_ptr<Services::ApiService> api,
                        std::shared_ptr<Services::TabsService> tabs,
                        std::shared_ptr<Services::IDispatcherService> dispatcher, QObject *parent = nullptr);
    ~TankoubonsViewModel() override;

    [[nodiscard]] TankoubonList &tankoubons() { return m_tankoubons; }
    // Returns the base type because a class template cannot carry Q_OBJECT, and the property needs
    // a type the meta-object system can describe.
    [[nodiscard]] Items::RecordListModelBase *tankoubonsModel() { return &m_tankoubons; }

    // True until the list has been filled once.
    [[nodiscard]] bool loading() const { return m_loading; }
    void setLoading(bool value);

Q_SIGNALS:
    void loadingChanged();

private:
    void receive(const Messages::DeleteTankoubonMessage &message);

    std::shared_ptr<Services::SettingsService> m_settings;
    std::shared_ptr<Services::ArchivesService> m_archives;
    std::shared_ptr<Services::ApiService> m_api;
    std::shared_ptr<Services::TabsService> m_tabs;
    std::shared_ptr<Services::IDispatcherService> m_dispatcher;
    TankoubonList m_tankoubons;
    bool m_loading = true;
};

} // namespace Tavrel::Shared::ViewModels
