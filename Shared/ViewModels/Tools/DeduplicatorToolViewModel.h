#pragma once

#include "Shared/Models/Main/ArchiveHit.h"
#include "Shared/Tools/DeduplicatorStatus.h"
#include "Shared/ViewModels/Items/ArchiveListModel.h"
#include "Shared/ViewModels/Items/RecordListModel.h"
#include "Shared/ViewModels/Tools/ToolViewModel.h"

#include <memory>

namespace Tavrel::Shared::Services {
class ApiService;
class ArchivesService;
class ImagesService;
class SettingsService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Shared::ViewModels::Tools {

// The duplicate finder's page: the pairs found, the archives they refer to and the finder's settings.
class DeduplicatorToolViewModel : public ToolViewModel<Shared::Tools::DeduplicatorStatus>
{
    Q_OBJECT
    Q_PROPERTY(Tavrel::Shared::ViewModels::Items::RecordListModelBase *hits READ hitsModel CONSTANT)
    Q_PROPERTY(Tavrel::Shared::ViewModels::Items::ArchiveListModel *archives READ archivesModel CONSTANT)
    Q_PROPERTY(int maxItems READ maxItems WRITE setMaxItems NOTIFY maxItemsChanged)
    Q_PROPERTY(int pixelThreshold READ pixelThreshold WRITE setPixelThreshold NOTIFY pixelThresholdChanged)
    Q_PROPERTY(int delay READ delay WRITE setDelay NOTIFY delayChanged)
    Q_PROPERTY(double percentDifference READ percentDifference WRITE setPercentDifference NOTIFY
                   percentDifferenceChanged)
    Q_PROPERTY(int thumbnailSize READ thumbnailSize WRITE setThumbnailSize NOTIFY thumbnailSizeChanged)

public:
    using HitList = Items::RecordListModel<Models::Main::ArchiveHit>;

    DeduplicatorToolViewModel(std::shared_ptr<Services::SettingsService> settings,
                              std::shared_ptr<Services::ArchivesService> archives,
                              std::shared_ptr<Services::ImagesService> images,
                              std::shared_ptr<Services::ApiService> api,
                              std::shared_ptr<Services::PlatformService> platform, QObject *parent = nullptr);
    ~DeduplicatorToolViewModel() override;

    [[nodiscard]] HitList &hits() { return m_hits; }
    [[nodiscard]] Items::RecordListModelBase *hitsModel() { return &m_hits; }
    [[nodiscard]] Items::ArchiveListModel &archives() { return m_archiveList; }
    [[nodiscard]] Items::ArchiveListModel *archivesModel() { return &m_archiveList; }

    // How many pairs a run collects at most.
    [[nodiscard]] int maxItems() const { return m_maxItems; }
    void setMaxItems(int value);
    // How far two pixels may differ and still count as equal.
    [[nodiscard]] int pixelThreshold() const { return m_pixelThreshold; }
    void setPixelThreshold(int value);
    // Milliseconds between two thumbnail requests, to spare the server.
    [[nodiscard]] int delay() const { return m_delay; }
    void setDelay(int value);
    // The share of pixels that may differ in a pair (0.1 is a tenth).
    [[nodiscard]] double percentDifference() const { return m_percentDifference; }
    void setPercentDifference(double value);
    // The edge, in pixels, that thumbnails are scaled to before they are compared.
    [[nodiscard]] int thumbnailSize() const { return m_thumbnailSize; }
    void setThumbnailSize(int value);

Q_SIGNALS:
    void maxItemsChanged();
    void pixelThresholdChanged();
    void delayChanged();
    void percentDifferenceChanged();
    void thumbnailSizeChanged();

private:
    std::shared_ptr<Services::SettingsService> m_settings;
    std::shared_ptr<Services::ArchivesService> m_archives;
    std::shared_ptr<Services::ImagesService> m_images;
    std::shared_ptr<Services::ApiService> m_api;
    HitList m_hits;
    Items::ArchiveListModel m_archiveList;
    int m_maxItems = 30;
    int m_pixelThreshold = 20;
    int m_delay = 8;
    double m_percentDifference = 0.1;
    int m_thumbnailSize = 25;
};

} // namespace Tavrel::Shared::ViewModels::Tools
