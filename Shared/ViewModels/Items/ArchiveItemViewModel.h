#pragma once

#include "Shared/Extensions/AsyncAction.h"
#include "Shared/Extensions/AsyncActionToken.h"
#include "Shared/Http/CancellationToken.h"
#include "Shared/ViewModels/Base/ArchiveBaseViewModel.h"

#include <QImage>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <memory>

namespace Tavrel::Shared::Services {
class ImageProcessingService;
class ImagesService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Shared::ViewModels::Items {

// The archive card of the archive lists: the base's record, bookmark and actions, plus the archive's thumbnail.
// Virtualising lists recycle cards, so load() is called each time a card is bound to another archive; the card
// fades its old picture out and the new one in through show and hide.
//
// Show and hide reach C++ views as AsyncAction handlers and QML views as showRequested / hideRequested: a QML
// handler runs its animation and calls token.complete() when it ends (a view that connects to the signal is
// waited for, after the C++ handlers). UI thread.
class ArchiveItemViewModel : public Tavrel::Shared::ViewModels::Base::ArchiveBaseViewModel
{
    Q_OBJECT
    // Equal pictures are the same image data (QImage::cacheKey), so a new decode always notifies and an
    // unchanged one never does.
    Q_PROPERTY(QImage thumbnail READ thumbnail WRITE setThumbnail NOTIFY thumbnailChanged)
    Q_PROPERTY(bool missingImage READ missingImage WRITE setMissingImage NOTIFY missingImageChanged)

public:
    ArchiveItemViewModel(std::shared_ptr<Services::SettingsService> settings,
                         std::shared_ptr<Services::ArchivesService> archives, std::shared_ptr<Services::ApiService> api,
                         std::shared_ptr<Services::PlatformService> platform,
                         std::shared_ptr<Services::TabsService> tabs,
                         std::shared_ptr<Services::ImageProcessingService> imageProcessing, QObject *parent = nullptr);
    ~ArchiveItemViewModel() override;

    [[nodiscard]] QImage thumbnail() const { return m_thumbnail; }
    void setThumbnail(const QImage &thumbnail);
    [[nodiscard]] bool missingImage() const { return m_missingImage; }
    void setMissingImage(bool missing);
    // The image service the loads fetch thumbnails through; without one each load takes the container's.
    void setImagesService(std::shared_ptr<Services::ImagesService> images);

    // Fade-out and fade-in; the argument says whether to animate.
    [[nodiscard]] Extensions::AsyncAction<bool> &show() { return m_show; }
    [[nodiscard]] Extensions::AsyncAction<bool> &hide() { return m_hide; }

    // Binds the card to an archive and shows its thumbnail at the decode size (a side below 1 follows the
    // picture's proportions). The archive already shown changes nothing. A card bound again while an earlier load
    // still waits shows only the picture of the archive it is bound to last.
    QCoro::Task<> load(Models::Main::Archive archive, int decodeWidth, int decodeHeight);
    // load() for QML: the archive as a list's record role gives it.
    Q_INVOKABLE void loadCommand(const QVariant &archive, int decodeWidth, int decodeHeight);

Q_SIGNALS:
    void thumbnailChanged();
    void missingImageChanged();
    void showRequested(bool animate, Tavrel::Shared::Extensions::AsyncActionToken *token);
    void hideRequested(bool animate, Tavrel::Shared::Extensions::AsyncActionToken *token);

private:
    QCoro::Task<> raise(bool showing, bool animate);

    std::shared_ptr<Services::ImageProcessingService> m_imageProcessing;
    std::shared_ptr<Services::ImagesService> m_images;
    Extensions::AsyncAction<bool> m_show;
    Extensions::AsyncAction<bool> m_hide;
    QImage m_thumbnail;
    bool m_missingImage = false;
    // Counts the loads that bound the card to another archive; a load whose number is no longer the last keeps
    // its picture to itself.
    quint64 m_loadGeneration = 0;
    // The last load that ended; while it trails m_loadGeneration, a load is on its way to m_boundId.
    quint64 m_settledGeneration = 0;
    QString m_boundId;
    // Cancelled when the card is bound to another archive, so that the last one's picture is not decoded.
    Http::CancellationToken m_pictureUnwanted;
};

} // namespace Tavrel::Shared::ViewModels::Items
