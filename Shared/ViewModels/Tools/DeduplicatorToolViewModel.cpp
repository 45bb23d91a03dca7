/*
 * Holds the options of the duplicate search and tells bound views when one changes. The
 * constructor passes the platform service to the ToolViewModel base, keeps the other four services
 * and sets the first status. The five setters share one pattern: return if the value is the same,
 * otherwise store it and then emit the matching signal.
 */
#include "Shared/ViewModels/Tools/DeduplicatorToolViewModel.h"

namespace Tavrel::Shared::ViewModels::Tools {

DeduplicatorToolViewModel::DeduplicatorToolViewModel(std::shared_ptr<Services::SettingsService> settings,
                                                     std::shared_ptr<Services::ArchivesService> archives,
                                                     std::shared_ptr<Services::ImagesService> images,
                                                     std::shared_ptr<Services::ApiService> api,
                                                     std::shared_ptr<Services::PlatformService> platform,
                                                     QObject *parent)
    : ToolViewModel(std::move(platform), parent)
    , m_settings(std::move(settings))
    , m_archives(std::move(archives))
    , m_images(std::move(images))
    , m_api(std::move(api))
{
    // Set in the body, once the base and the services are in place, so a new tool starts as Ready.
    setToolStatus(Shared::Tools::DeduplicatorStatus::Ready);
}

DeduplicatorToolViewModel::~DeduplicatorToolViewModel() = default;

void DeduplicatorToolViewModel::setMaxItems(int value)
{
    if (m_maxItems == value)
        return;
    m_maxItems = value;
    Q_EMIT maxItemsChanged();
}

void DeduplicatorToolViewModel::setPixelThreshold(int value)
{
    if (m_pixelThreshold == value)
        return;
    m_pixelThreshold = value;
    Q_EMIT pixelThresholdChanged();
}

void DeduplicatorToolViewModel::setDelay(int value)
{
    // With m_delay at 100, setDelay(100) returns here, while setDelay(200) stores 200 and emits
    // once.
    if (m_delay == value)
        return;
    m_delay = value;
    Q_EMIT delayChanged();
}

void DeduplicatorToolViewModel::setPercentDifference(double value)
{
    // The comparison is exact: 0.1 + 0.2 differs from 0.3 in the last bits, so going from one to
    // the other counts as a change and emits.
    if (m_percentDifference == value)
        return;
    m_percentDifference = value;
    Q_EMIT percentDifferenceChanged();
}

void DeduplicatorToolViewModel::setThumbnailSize(int value)
{
    if (m_thumbnailSize == value)
        return;
    m_thumbnailSize = value;
    Q_EMIT thumbnailSizeChanged();
}

} // namespace Tavrel::Shared::ViewModels::Tools
