#pragma once

#include "Shared/Extensions/AsyncAction.h"
#include "Shared/ViewModels/Items/ArchiveImageViewModel.h"

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace Tavrel::Ui::Views::Items {

// One page thumbnail of an archive page's overview (its look is ArchiveImageView.qml): a view model of its own
// from the container, bound to the page the overview hands it, faded out while its page changes and in again
// once the picture (or the missing-image mark) is there. The overview handles the click.
//
// UI thread. The page is given as its three parts; a change of any of them binds the view model anew on the
// next turn of the event loop, so setting the three one after the other loads once.
class ArchiveImage : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Tavrel::Shared::ViewModels::Items::ArchiveImageViewModel *viewModel READ viewModel CONSTANT)
    Q_PROPERTY(QString pageId READ pageId WRITE setPageId NOTIFY pageChanged)
    Q_PROPERTY(QString pageImage READ pageImage WRITE setPageImage NOTIFY pageChanged)
    // Counted from 1; 0 (no page) leaves the thumbnail as it is, as a recycled tile without data.
    Q_PROPERTY(int pageNumber READ pageNumber WRITE setPageNumber NOTIFY pageChanged)
    // The page badge stays out of view unless the pointer is over the tile, or this is set.
    Q_PROPERTY(bool keepOverlayOpen READ keepOverlayOpen WRITE setKeepOverlayOpen NOTIFY keepOverlayOpenChanged)
    // The element that fades; the tile itself when the look names none.
    Q_PROPERTY(QQuickItem *fadeTarget READ fadeTarget WRITE setFadeTarget NOTIFY fadeTargetChanged)
    // The look's VirtualImage, which is handed the view model's thumbnail whenever it changes.
    Q_PROPERTY(QQuickItem *thumbnailView READ thumbnailView WRITE setThumbnailView NOTIFY thumbnailViewChanged)

public:
    static constexpr int fadeDuration = 150;
    static constexpr int tileWidth = 200;
    static constexpr int tileHeight = 275;

    explicit ArchiveImage(QQuickItem *parent = nullptr);
    ~ArchiveImage() override;

    [[nodiscard]] Shared::ViewModels::Items::ArchiveImageViewModel *viewModel() const { return m_data.get(); }
    [[nodiscard]] QString pageId() const { return m_set.id; }
    void setPageId(const QString &id);
    [[nodiscard]] QString pageImage() const { return m_set.image; }
    void setPageImage(const QString &image);
    [[nodiscard]] int pageNumber() const { return m_set.page; }
    void setPageNumber(int page);
    [[nodiscard]] bool keepOverlayOpen() const { return m_keepOverlayOpen; }
    void setKeepOverlayOpen(bool keep);
    [[nodiscard]] QQuickItem *fadeTarget() const;
    void setFadeTarget(QQuickItem *target);
    [[nodiscard]] QQuickItem *thumbnailView() const { return m_thumbnailView; }
    void setThumbnailView(QQuickItem *view);

    // The view model's show: a fade-in over 150 ms (the final opacity set when it is over) or at once; it does
    // not wait for the fade.
    QCoro::Task<> showImage(bool animate);
    // The view model's hide: complete once the tile is invisible.
    QCoro::Task<> hideImage(bool animate);

    // The page bound now, once the item is complete; what the data handlers run.
    QCoro::Task<> loadPage();

Q_SIGNALS:
    void pageChanged();
    void keepOverlayOpenChanged();
    void fadeTargetChanged();
    void thumbnailViewChanged();

protected:
    void componentComplete() override;

private:
    void schedulePageLoad();
    void showThumbnail();

    std::shared_ptr<Shared::ViewModels::Items::ArchiveImageViewModel> m_data;
    Shared::ViewModels::ImagePageSet m_set;
    QPointer<QQuickItem> m_fadeTarget;
    QPointer<QQuickItem> m_thumbnailView;
    bool m_keepOverlayOpen = false;
    bool m_loadScheduled = false;
    // Sets the opacity a fade-in ends on; a hide stops it.
    QTimer m_fadeEnd;
    Shared::Extensions::AsyncAction<bool>::Subscription m_showSubscription = 0;
    Shared::Extensions::AsyncAction<bool>::Subscription m_hideSubscription = 0;
};

} // namespace Tavrel::Ui::Views::Items
