#pragma once

#include "Shared/ViewModels/Base/ArchiveBaseViewModel.h"
#include "Shared/ViewModels/ImagePageSetListModel.h"

#include <QString>

#include <memory>

namespace Tavrel::Shared::ViewModels::Items {

// The preview of one archive of a possible duplicate pair: the base's record and actions, the archive's pages
// and the size of its pages, unknown until the duplicate tool measures them. UI thread.
class ArchiveHitPreviewViewModel : public Base::ArchiveBaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(Tavrel::Shared::ViewModels::ImagePageSetListModel *images READ images CONSTANT)
    Q_PROPERTY(QString resolution READ resolution WRITE setResolution NOTIFY resolutionChanged)

public:
    ArchiveHitPreviewViewModel(std::shared_ptr<Services::SettingsService> settings,
                               std::shared_ptr<Services::ArchivesService> archives,
                               std::shared_ptr<Services::ApiService> api,
                               std::shared_ptr<Services::PlatformService> platform,
                               std::shared_ptr<Services::TabsService> tabs, QObject *parent = nullptr);
    ~ArchiveHitPreviewViewModel() override;

    [[nodiscard]] ImagePageSetListModel *images() { return &m_images; }
    [[nodiscard]] QString resolution() const { return m_resolution; }
    void setResolution(const QString &resolution);

Q_SIGNALS:
    void resolutionChanged();

private:
    ImagePageSetListModel m_images;
    QString m_resolution = QStringLiteral("???x???");
};

} // namespace Tavrel::Shared::ViewModels::Items
