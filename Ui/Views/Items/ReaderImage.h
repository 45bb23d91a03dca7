#pragma once

#include "Shared/Http/CancellationToken.h"
#include "Shared/ViewModels/ReaderImageSet.h"
#include "Ui/Views/Controls/VirtualImage.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace Tavrel::Shared::Extensions {
class AsyncSemaphore;
}
namespace Tavrel::Shared::Services {
class ImageProcessingService;
class ImagesService;
class SettingsService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Ui::Views::Items {

// One spread of the reader: one page or two side by side, both standing at the taller page's height. The paged
// reader hands it each spread (changePage); a strip delegate sets leftSource/rightSource/spreadHeight and the
// control loads them itself, a newer spread cancelling the load of an older one. Loads and re-decodes run one at a
// time in arrival order. Its view (ReaderImageView.qml) hands it the row that holds the two pages and the two
// images (VirtualImage) as required properties.
class ReaderImage : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString leftSource READ leftSource WRITE setLeftSource NOTIFY spreadChanged)
    Q_PROPERTY(QString rightSource READ rightSource WRITE setRightSource NOTIFY spreadChanged)
    Q_PROPERTY(double spreadHeight READ spreadHeight WRITE setSpreadHeight NOTIFY spreadChanged)
    // The strip's delegates load what they are given; the paged reader's instance waits for changePage().
    Q_PROPERTY(bool autoLoad READ autoLoad WRITE setAutoLoad NOTIFY autoLoadChanged)
    Q_PROPERTY(int decodeWidth READ decodeWidth NOTIFY decodeSizeChanged)
    Q_PROPERTY(int decodeHeight READ decodeHeight NOTIFY decodeSizeChanged)
    // The view's parts: the row faded around a page change, and the left and right pages in it.
    Q_PROPERTY(QQuickItem *imagesRoot READ imagesRoot WRITE setImagesRoot REQUIRED)
    Q_PROPERTY(Tavrel::Ui::Views::Controls::VirtualImage *leftImage READ leftImage WRITE setLeftImage REQUIRED)
    Q_PROPERTY(Tavrel::Ui::Views::Controls::VirtualImage *rightImage READ rightImage WRITE setRightImage REQUIRED)
    // The spread's place in the vertical strip; -1 for the paged reader's control.
    Q_PROPERTY(int stripIndex READ stripIndex WRITE setStripIndex NOTIFY stripIndexChanged)

public:
    explicit ReaderImage(QQuickItem *parent = nullptr);
    ~ReaderImage() override;

    [[nodiscard]] QString leftSource() const { return m_set.leftImage; }
    void setLeftSource(const QString &path);
    [[nodiscard]] QString rightSource() const { return m_set.rightImage; }
    void setRightSource(const QString &path);
    [[nodiscard]] double spreadHeight() const { return m_set.height; }
    void setSpreadHeight(double height);
    [[nodiscard]] bool autoLoad() const { return m_autoLoad; }
    void setAutoLoad(bool on);
    [[nodiscard]] int decodeWidth() const { return m_decodeWidth; }
    [[nodiscard]] int decodeHeight() const { return m_decodeHeight; }

    // Loads and shows the spread: fetches both pages and their pixel sizes together, sizes the two images and
    // has them decode the bytes off the UI thread; completes once both show their page. Cancellation stops it
    // between stages.
    QCoro::Task<> changePage(Shared::ViewModels::ReaderImageSet set, Shared::Http::CancellationToken token = {});
    // Shows the spread after a change (faded when the page-change animation is on); returns at once.
    void fadeInPage();
    // Hides the spread before a change: at once the first time after the reader opened, faded later.
    QCoro::Task<> fadeOutPage();
    // Decodes the pages of a spread shown next at the height it will stand at, so that turning to it only hands
    // the images over. Only the latest spread's pages are kept; the paged reader only.
    QCoro::Task<> predecode(Shared::ViewModels::ReaderImageSet set);
    [[nodiscard]] bool hasPredecoded(const QString &path) const;
    // A new decode size for the pages shown and the pages loaded later; the current size again does nothing.
    QCoro::Task<> resizeHeight(int height);
    QCoro::Task<> resizeWidth(int width);

    // The next fadeOutPage() hides at once (set when the reader closes).
    void setSkipFadeOut(bool skip) { m_skipFadeOut = skip; }
    [[nodiscard]] bool skipFadeOut() const { return m_skipFadeOut; }

    // The decode height a spread of this natural size will be shown at, once the reader knows it (0: unknown).
    // With it a new spread is decoded at its display size straight away instead of in full and again later.
    // The reader hands over a maker: each hint it makes holds the fit of the moment and runs on any thread, so
    // that a page whose size is not known yet is measured and decoded in one go on the pool.
    using DecodeHeightHint = std::function<int(QSizeF natural)>;
    void setDecodeHeightHint(std::function<DecodeHeightHint()> hint) { m_decodeHeightHint = std::move(hint); }

    [[nodiscard]] QQuickItem *imagesRoot() const { return m_imagesRoot; }
    void setImagesRoot(QQuickItem *root) { m_imagesRoot = root; }
    [[nodiscard]] Controls::VirtualImage *leftImage() const { return m_leftImage; }
    void setLeftImage(Controls::VirtualImage *image) { m_leftImage = image; }
    [[nodiscard]] Controls::VirtualImage *rightImage() const { return m_rightImage; }
    void setRightImage(Controls::VirtualImage *image) { m_rightImage = image; }
    [[nodiscard]] int stripIndex() const { return m_stripIndex; }
    void setStripIndex(int index);
    [[nodiscard]] const Shared::ViewModels::ReaderImageSet &spread() const { return m_set; }
    // Whether the image element holds page bytes.
    [[nodiscard]] bool leftHasBytes() const { return m_leftHasBytes; }
    [[nodiscard]] bool rightHasBytes() const { return m_rightHasBytes; }

Q_SIGNALS:
    void spreadChanged();
    void autoLoadChanged();
    void decodeSizeChanged();
    void stripIndexChanged();
    // A changePage() ran to its end (the images show their pages at their sizes).
    void pageChanged();

protected:
    void componentComplete() override;

private:
    [[nodiscard]] bool animate() const;
    [[nodiscard]] bool pageChangeAnimation() const;
    void dataContextChanged();
    void scheduleLoad();
    // Asks the window for a frame now rather than at the platform's next update.
    void requestFrame();
    // Completes once the element shows the bytes' image (or nothing for none).
    static QCoro::Task<> setSource(Controls::VirtualImage *image, QByteArray bytes, int decodeWidth, int decodeHeight);
    QCoro::Task<> resize(int value, bool height);
    // The hint for the fit of now; none without a reader.
    [[nodiscard]] DecodeHeightHint decodeHeightHint() const;
    // A spread's two page sizes read from the bytes, the hint for them, and one page decoded at the height the
    // hint gives (else at `fallback`).
    struct Measured
    {
        QSize leftPixels;
        QSize rightPixels;
        int hinted = 0;
        int decodeHeight = 0;
        QImage image;
    };
    [[nodiscard]] static Measured measureAndDecode(QByteArray shown, QByteArray left, QByteArray right,
                                                   DecodeHeightHint hint, int fallback, double scaling);
    // The element shows a page measured and decoded in one go (nothing for no bytes).
    static void showMeasured(Controls::VirtualImage *image, const Measured &page, const QByteArray &bytes);

    struct Predecoded
    {
        QString path;
        int decodeHeight = 0;
        QImage image;
    };
    // The element shows `bytes`: a pre-decoded image of the page at the current decode height when there is one.
    // Completes once it does.
    QCoro::Task<> showPage(Controls::VirtualImage *image, const QString &path, const QByteArray &bytes);

    std::shared_ptr<Shared::Services::ImagesService> m_images;
    std::shared_ptr<Shared::Services::ImageProcessingService> m_imageProcessing;
    QList<Predecoded> m_predecoded;
    // The pages' bytes, for a re-decode of a page that was shown pre-decoded (its element holds no bytes).
    QByteArray m_leftBytes;
    QByteArray m_rightBytes;
    std::shared_ptr<Shared::Services::SettingsService> m_settings;
    // The platform is the desktop one (fades run only there); it does not change while the program runs.
    bool m_desktop = false;
    // Shared with the running loads, so that a control destroyed mid-load leaves a live lock behind it.
    std::shared_ptr<Shared::Extensions::AsyncSemaphore> m_changeLock;
    Shared::Http::CancellationToken m_loadCancellation;
    Shared::ViewModels::ReaderImageSet m_set;
    std::optional<Shared::ViewModels::ReaderImageSet> m_loaded;
    // Only the newest pre-decode keeps its result: one begun for a spread read past since drops it.
    int m_predecodeGeneration = 0;
    int m_decodeWidth = 0;
    int m_decodeHeight = 0;
    bool m_skipFadeOut = true;
    bool m_autoLoad = false;
    bool m_loadScheduled = false;
    bool m_leftHasBytes = false;
    bool m_rightHasBytes = false;
    std::function<DecodeHeightHint()> m_decodeHeightHint;
    QPointer<QQuickItem> m_imagesRoot;
    QPointer<Controls::VirtualImage> m_leftImage;
    QPointer<Controls::VirtualImage> m_rightImage;
    int m_stripIndex = -1;
};

} // namespace Tavrel::Ui::Views::Items
