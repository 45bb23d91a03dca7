/*
 * Passes the services on to the base view model and stores the page size text, which starts as a
 * placeholder and is replaced through setResolution. The pages are kept in a list model that
 * callers fill through images().
 */
#include "Shared/ViewModels/Items/ArchiveHitPreviewViewModel.h"

namespace Tavrel::Shared::ViewModels::Items {

ArchiveHitPreviewViewModel::ArchiveHitPreviewViewModel(std::shared_ptr<Services::SettingsService> settings,
                                                       std::shared_ptr<Services::ArchivesService> archives,
                                                       std::shared_ptr<Services::ApiService> api,
                                                       std::shared_ptr<Services::PlatformService> platform,
                                                       std::shared_ptr<Services::TabsService> tabs, QObject *parent)
    : ArchiveBaseViewModel(std::move(settings), std::move(archives), std::move(api), std::move(platform),
                           std::move(tabs), parent)
{
}

ArchiveHitPreviewViewModel::~ArchiveHitPreviewViewModel() = default;

void ArchiveHitPreviewViewModel::setResolution(const QString &resolution)
{
    // An equal text emits nothing, so measuring the same size again does not disturb the bindings.
    if (resolution == m_resolution)
        return;
    m_resolution = resolution;
    Q_EMIT resolutionChanged();
}

} // namespace Tavrel::Shared::ViewModels::Items
