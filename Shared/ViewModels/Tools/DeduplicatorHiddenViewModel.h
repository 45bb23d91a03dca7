#pragma once

#include "Shared/Models/Main/ArchiveHit.h"
#include "Shared/ViewModels/Items/RecordListModel.h"

#include <QObject>

#include <memory>

namespace Tavrel::Shared::Services {
class SettingsService;
}

namespace Tavrel::Shared::ViewModels::Tools {

// The pairs the user marked as not duplicates, for the page that lets them take a mark back.
class DeduplicatorHiddenViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Tavrel::Shared::ViewModels::Items::RecordListModelBase *hidden READ hiddenModel CONSTANT)

public:
    using HitList = Items::RecordListModel<Models::Main::ArchiveHit>;

    explicit DeduplicatorHiddenViewModel(std::shared_ptr<Services::SettingsService> settings,
                                         QObject *parent = nullptr);
    ~DeduplicatorHiddenViewModel() override;

    [[nodiscard]] HitList &hidden() { return m_hidden; }
    [[nodiscard]] Items::RecordListModelBase *hiddenModel() { return &m_hidden; }

private:
    std::shared_ptr<Services::SettingsService> m_settings;
    HitList m_hidden;
};

} // namespace Tavrel::Shared::ViewModels::Tools
