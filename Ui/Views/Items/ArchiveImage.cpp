/*
 * Turns a tile's page properties into thumbnail loads and the view model's answers into what the
 * tile shows. The page setters write into one shared page set and queue a load. The finished
 * picture comes back through thumbnailChanged to the look's image item, while the view model's
 * show and hide actions drive the opacity of the fade target. Nothing loads before the item is
 * complete, and both fade directions share one end timer, which has to be stopped before a new
 * opacity is settled.
 */
#include "Ui/Views/Items/ArchiveImage.h"

#include "Shared/Services/Service.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "Ui/Extensions/Animations.h"
#include "Ui/Views/Controls/VirtualImage.h"

#include <QJSEngine>
#include <QTimer>
#include <qcoro/qcorotimer.h>

namespace Tavrel::Ui::Views::Items {

using Shared::ViewModels::DetachedCommand;
using Shared::ViewModels::Items::ArchiveImageViewModel;

ArchiveImage::ArchiveImage(QQuickItem *parent)
    : QQuickItem(parent), m_data(Shared::Services::Service::resolve<ArchiveImageViewModel>())
{
    // The shared pointer alone decides how long the view model lives; the script engine reaches it
    // through a property and must not collect it.
    QJSEngine::setObjectOwnership(m_data.get(), QJSEngine::CppOwnership);
    setImplicitWidth(tileWidth);
    setImplicitHeight(tileHeight);
    setClip(true);
    m_fadeEnd.setSingleShot(true);
    m_fadeEnd.setInterval(fadeDuration);
    // The target is looked up when the timer fires, so one set during the fade gets the final
    // opacity.
    connect(&m_fadeEnd, &QTimer::timeout, this, [this] { fadeTarget()->setOpacity(1.0); });
    connect(m_data.get(), &ArchiveImageViewModel::thumbnailChanged, this, &ArchiveImage::showThumbnail);
    QPointer self(this);
    m_showSubscription = m_data->show().subscribe([self](bool animate) -> QCoro::Task<> {
        if (self)
            co_await self->showImage(animate);
    });
    m_hideSubscription = m_data->hide().subscribe([self](bool animate) -> QCoro::Task<> {
        if (self)
            co_await self->hideImage(animate);
    });
}

ArchiveImage::~ArchiveImage()
{
    // A running load holds its own reference to the view model, which can therefore outlive the
    // tile; its actions must not keep this tile's handlers.
    m_data->show().unsubscribe(m_showSubscription);
    m_data->hide().unsubscribe(m_hideSubscription);
}

void ArchiveImage::setPageId(const QString &id)
{
    if (m_set.id == id)
        return;
    m_set.id = id;
    Q_EMIT pageChanged();
    schedulePageLoad();
}

void ArchiveImage::setPageImage(const QString &image)
{
    if (m_set.image == image)
        return;
    m_set.image = image;
    Q_EMIT pageChanged();
    schedulePageLoad();
}

void ArchiveImage::setPageNumber(int page)
{
    if (m_set.page == page)
        return;
    m_set.page = page;
    Q_EMIT pageChanged();
    schedulePageLoad();
}

void ArchiveImage::setKeepOverlayOpen(bool keep)
{
    if (m_keepOverlayOpen == keep)
        return;
    m_keepOverlayOpen = keep;
    Q_EMIT keepOverlayOpenChanged();
}

QQuickItem *ArchiveImage::fadeTarget() const
{
    return m_fadeTarget ? m_fadeTarget.data() : const_cast<ArchiveImage *>(this);
}

void ArchiveImage::setFadeTarget(QQuickItem *target)
{
    if (m_fadeTarget == target)
        return;
    m_fadeTarget = target;
    Q_EMIT fadeTargetChanged();
}

void ArchiveImage::setThumbnailView(QQuickItem *view)
{
    if (m_thumbnailView == view)
        return;
    m_thumbnailView = view;
    Q_EMIT thumbnailViewChanged();
    // A picture published before the view existed raises no further signal, so the current one is
    // handed over here.
    showThumbnail();
}

void ArchiveImage::showThumbnail()
{
    if (auto *image = qobject_cast<Controls::VirtualImage *>(m_thumbnailView.data()))
        image->setImage(m_data->thumbnail());
}

void ArchiveImage::componentComplete()
{
    QQuickItem::componentComplete();
    // Pages handed over before the item was complete wait for it; then the current one is loaded once.
    m_loadScheduled = false;
    DetachedCommand::run(loadPage(), QStringLiteral("loading a page thumbnail"));
}

void ArchiveImage::schedulePageLoad()
{
    // Before completion nothing is queued, because componentComplete loads in any case.
    // Afterwards, setting id, image and number in a row signals three times but starts one timer.
    if (!isComponentComplete() || m_loadScheduled)
        return;
    m_loadScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the load starts, so a page change made while it runs queues another one.
        m_loadScheduled = false;
        DetachedCommand::run(loadPage(), QStringLiteral("loading a page thumbnail"));
    });
}

QCoro::Task<> ArchiveImage::loadPage()
{
    // A tile without a page (a recycled one) keeps what it shows.
    if (m_set.page <= 0 && m_set.image.isEmpty())
        co_return;
    // This copy keeps the view model alive across the wait if the tile is destroyed meanwhile.
    const std::shared_ptr<ArchiveImageViewModel> data = m_data;
    co_await data->loadImage(m_set);
}

QCoro::Task<> ArchiveImage::showImage(bool animate)
{
    QQuickItem *target = fadeTarget();
    if (!animate || !Extensions::Animations::listFadesIn(target->window())) {
        m_fadeEnd.stop();
        target->setOpacity(1.0);
        co_return;
    }
    Extensions::Animations::fadeIn(target, fadeDuration, QEasingCurve::InQuad);
    // The fade writes its end value itself only when it ran in a window; the end is set in any case.
    m_fadeEnd.start();
}

QCoro::Task<> ArchiveImage::hideImage(bool animate)
{
    // A pending fade-in end would otherwise make the tile visible again after the hide.
    m_fadeEnd.stop();
    // The target may be destroyed during the 150 ms wait, so it is guarded and checked again
    // afterwards. Past the wait only locals are used, not the tile's members.
    QPointer<QQuickItem> target(fadeTarget());
    if (animate && Extensions::Animations::listFadesIn(target->window())) {
        Extensions::Animations::fadeOut(target, fadeDuration, QEasingCurve::OutQuad);
        QTimer wait;
        wait.setSingleShot(true);
        wait.start(fadeDuration);
        co_await wait;
    }
    if (target)
        target->setOpacity(0.0);
}

} // namespace Tavrel::Ui::Views::Items
