#pragma once

#include "Shared/Extensions/AsyncAction.h"
#include "Shared/Extensions/AsyncActionToken.h"
#include "Shared/ViewModels/ImagePageSet.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

namespace Tavrel::Shared::Services {
class ImageProcessingService;
class ImagesService;
class PlatformService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Shared::ViewModels::Items {

// One page thumbnail of an archive's page overview: the picture, the page number on its overlay and, on request,
// the page's file type and size. Recycled by the overview's virtualising list: loadImage() binds it to a page.
//
// Show and hide work as on the archive card (ArchiveItemViewModel): AsyncAction handlers for C++ views,
// showRequested / hideRequested with a token to complete for QML ones. UI thread.
class ArchiveImageViewModel : public QObject
{
    Q_OBJECT
    // Equal pictures are the same image data (QImage::cacheKey).
    Q_PROPERTY(QImage thumbnail READ thumbnail WRITE setThumbnail NOTIFY thumbnailChanged)
    Q_PROPERTY(bool missingImage READ missingImage WRITE setMissingImage NOTIFY missingImageChanged)
    Q_PROPERTY(bool hideOverlay READ hideOverlay WRITE setHideOverlay NOTIFY hideOverlayChanged)
    Q_PROPERTY(bool showExtraDetails READ showExtraDetails WRITE setShowExtraDetails NOTIFY showExtraDetailsChanged)
    Q_PROPERTY(QString page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(QString resolution READ resolution WRITE setResolution NOTIFY resolutionChanged)
    Q_PROPERTY(QString format READ format WRITE setFormat NOTIFY formatChanged)

public:
    // The height page thumbnails are decoded at; the width follows the page.
    static constexpr int decodeHeight = 275;

    ArchiveImageViewModel(std::shared_ptr<Services::PlatformService> platform,
                          std::shared_ptr<Services::ImagesService> images,
                          std::shared_ptr<Services::ImageProcessingService> imageProcessing, QObject *parent = nullptr);
    ~ArchiveImageViewModel() override;

    // The page shown; a page equal to the current one (ImagePageSet's equality) changes nothing.
    [[nodiscard]] const ImagePageSet &set() const { return m_set; }
    void setSet(const ImagePageSet &set);

    [[nodiscard]] QImage thumbnail() const { return m_thumbnail; }
    void setThumbnail(const QImage &thumbnail);
    [[nodiscard]] bool missingImage() const { return m_missingImage; }
    void setMissingImage(bool missing);
    [[nodiscard]] bool hideOverlay() const { return m_hideOverlay; }
    void setHideOverlay(bool hide);
    [[nodiscard]] bool showExtraDetails() const { return m_showExtraDetails; }
    void setShowExtraDetails(bool show);
    [[nodiscard]] QString page() const { return m_page; }
    void setPage(const QString &page);
    [[nodiscard]] QString resolution() const { return m_resolution; }
    void setResolution(const QString &resolution);
    [[nodiscard]] QString format() const { return m_format; }
    void setFormat(const QString &format);

    [[nodiscard]] Extensions::AsyncAction<bool> &show() { return m_show; }
    [[nodiscard]] Extensions::AsyncAction<bool> &hide() { return m_hide; }

    // Binds the thumbnail to a page and loads it; the page already shown changes nothing.
    QCoro::Task<> loadImage(ImagePageSet set);
    // Loads the shown page's thumbnail; `forced` fetches it from the server again and fades out with animation.
    // A call while one runs returns at once, but a page bound meanwhile is loaded before the running one ends,
    // so the thumbnail always ends on the page it is bound to last.
    QCoro::Task<> reload(bool forced);

    Q_INVOKABLE void reloadCommand(bool forced);
    // loadImage() for QML, with the overview's roles.
    Q_INVOKABLE void loadImageCommand(const QString &id, const QString &image, int page);

    // "WxH" of a size; a size that could not be read shows as 0x0.
    [[nodiscard]] static QString resolutionText(QSize size);
    // The path's file type: what follows its last dot (the whole path without one), in capitals.
    [[nodiscard]] static QString formatText(const QString &path);

Q_SIGNALS:
    void setChanged();
    void thumbnailChanged();
    void missingImageChanged();
    void hideOverlayChanged();
    void showExtraDetailsChanged();
    void pageChanged();
    void resolutionChanged();
    void formatChanged();
    void showRequested(bool animate, Tavrel::Shared::Extensions::AsyncActionToken *token);
    void hideRequested(bool animate, Tavrel::Shared::Extensions::AsyncActionToken *token);

private:
    QCoro::Task<> raise(bool showing, bool animate);
    [[nodiscard]] bool animationsEnabled() const;

    std::shared_ptr<Services::PlatformService> m_platform;
    std::shared_ptr<Services::ImagesService> m_images;
    std::shared_ptr<Services::ImageProcessingService> m_imageProcessing;
    Extensions::AsyncAction<bool> m_show;
    Extensions::AsyncAction<bool> m_hide;
    ImagePageSet m_set;
    QImage m_thumbnail;
    bool m_missingImage = false;
    bool m_hideOverlay = false;
    bool m_showExtraDetails = false;
    QString m_page;
    QString m_resolution;
    QString m_format;
    bool m_busy = false;
    // Counts the pages bound; a pass of reload() that finds the number moved drops what it loaded.
    quint64 m_setGeneration = 0;
};

} // namespace Tavrel::Shared::ViewModels::Items
