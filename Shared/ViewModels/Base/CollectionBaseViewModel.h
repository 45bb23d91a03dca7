#pragma once

#include <QObject>

#include <memory>

namespace Tavrel::Shared::Services {
class ArchivesService;
class SettingsService;
class TabsService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Shared::ViewModels::Base {

// What every view of one collection of archives (a category, a tankoubon) shares: the services it opens tabs and
// reads settings through.
class CollectionBaseViewModel : public QObject
{
    Q_OBJECT

public:
    CollectionBaseViewModel(std::shared_ptr<Services::SettingsService> settings,
                            std::shared_ptr<Services::ArchivesService> archives,
                            std::shared_ptr<Services::TabsService> tabs, QObject *parent = nullptr);
    ~CollectionBaseViewModel() override;

protected:
    [[nodiscard]] const std::shared_ptr<Services::SettingsService> &settings() const { return m_settings; }
    [[nodiscard]] const std::shared_ptr<Services::ArchivesService> &archivesService() const { return m_archives; }
    [[nodiscard]] const std::shared_ptr<Services::TabsService> &tabs() const { return m_tabs; }

private:
    std::shared_ptr<Services::SettingsService> m_settings;
    std::shared_ptr<Services::ArchivesService> m_archives;
    std::shared_ptr<Services::TabsService> m_tabs;
};

} // namespace Tavrel::Shared::ViewModels::Base
