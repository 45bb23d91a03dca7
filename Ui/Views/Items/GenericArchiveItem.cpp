/*
 * Keeps a card's displayed values in step with its view model and runs its fades, tag hover and
 * archive commands. An archive given to the card is loaded through bind() once the item is
 * complete; the view model then reports back by signals, which the update methods copy into cached
 * members, and by its show and hide actions, which set opacity and the shown state. Cached values
 * are compared before they are signalled, and lookChanged follows whatever alters the card's
 * picture. The tag line depends on the shown state as well as on the archive, so both paths
 * refresh it.
 */
#include "Ui/Views/Items/GenericArchiveItem.h"

#include "Shared/Messages/ShowNotification.h"
#include "Shared/Services/ImagesService.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "Ui/Extensions/Animations.h"
#include "Ui/Extensions/AppExtensions.h"
#include "Ui/Extensions/LocalizedString.h"
#include "Ui/Resources/ResourceLoader.h"
#include "Ui/Services/ArchiveDownload.h"
#include "Ui/Services/DesktopPlatformService.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QJSEngine>
#include <QPointingDevice>

#include <cmath>
#include <utility>

namespace Tavrel::Ui::Views::Items {

using Shared::Services::Service;
using Shared::ViewModels::DetachedCommand;
using Shared::ViewModels::Items::ArchiveItemViewModel;

GenericArchiveItem::GenericArchiveItem(QQuickItem *parent)
    : QQuickItem(parent),
      m_viewModel(Service::resolve<ArchiveItemViewModel>()),
      m_settings(Service::resolve<Shared::Services::SettingsService>())
{
    QJSEngine::setObjectOwnership(m_viewModel.get(), QJSEngine::CppOwnership);
    m_viewModel->setImagesService(Service::resolve<Shared::Services::ImagesService>());

    // The handlers belong to the view model, which can outlive the card, so they check a guarded
    // pointer before calling into it.
    const QPointer<GenericArchiveItem> self(this);
    m_showSubscription = m_viewModel->show().subscribe([self](bool animate) -> QCoro::Task<> {
        if (self)
            co_await self->showCard(animate);
    });
    m_hideSubscription = m_viewModel->hide().subscribe([self](bool animate) -> QCoro::Task<> {
        if (self)
            co_await self->hideCard(animate);
    });

    connect(m_viewModel.get(), &ArchiveItemViewModel::thumbnailChanged, this, &GenericArchiveItem::showThumbnail);
    connect(m_viewModel.get(), &ArchiveItemViewModel::archiveChanged, this, [this] {
        updateTitle();
        updateTagLine();
        updateBadges();
    });
    // One slot serves all five signals since the badges are computed together; the page count is
    // among them because it is part of the bookmark text.
    for (const auto badgeChange : {&ArchiveItemViewModel::isNewChanged, &ArchiveItemViewModel::bookmarkedChanged,
                                   &ArchiveItemViewModel::bookmarkedArchiveChanged,
                                   &ArchiveItemViewModel::bookmarkProgressChanged, &ArchiveItemViewModel::pagesChanged})
        connect(m_viewModel.get(), badgeChange, this, &GenericArchiveItem::updateBadges);
    connect(m_viewModel.get(), &ArchiveItemViewModel::missingImageChanged, this,
            &GenericArchiveItem::updateMissingImage);
    // Fills the cache from the view model's initial state, as no signal has announced it. The tag
    // line needs no call: a card starts hidden, and its line is empty then.
    updateTitle();
    updateBadges();
    updateMissingImage();
    updateLineHeights();

    m_fadeEnd.setSingleShot(true);
    m_fadeEnd.setInterval(fadeDuration);
    connect(&m_fadeEnd, &QTimer::timeout, this, &GenericArchiveItem::finishFade);

    const auto platform = Service::resolve<Shared::Services::PlatformService>();
    // The service's concrete type picks the hover delay: 500 ms for the desktop service, 300 ms
    // for any other, including none.
    const bool desktop = dynamic_cast<const Services::DesktopPlatformService *>(platform.get()) != nullptr;
    m_tagsTimer.setSingleShot(true);
    m_tagsTimer.setInterval(desktop ? desktopTagsDelay : otherTagsDelay);
    connect(&m_tagsTimer, &QTimer::timeout, this, &GenericArchiveItem::tagsDelayElapsed);
}

GenericArchiveItem::~GenericArchiveItem()
{
    // openTabAsync and downloadAsync hold the view model beyond the card's life, so the handlers
    // are taken off it here.
    m_viewModel->show().unsubscribe(m_showSubscription);
    m_viewModel->hide().unsubscribe(m_hideSubscription);
}

void GenericArchiveItem::setArchive(const QVariant &archive)
{
    // There is no comparison: each assignment signals and binds, even with the same record.
    m_archive = archive;
    Q_EMIT archiveChanged();
    bind();
}

void GenericArchiveItem::setDecodePixelWidth(int width)
{
    if (m_decodePixelWidth == width)
        return;
    // A new decode size does not reload the picture; it applies from the next bind() on. The
    // height behaves the same way.
    m_decodePixelWidth = width;
    Q_EMIT decodePixelWidthChanged();
}

void GenericArchiveItem::setDecodePixelHeight(int height)
{
    if (m_decodePixelHeight == height)
        return;
    m_decodePixelHeight = height;
    Q_EMIT decodePixelHeightChanged();
}

QQuickItem *GenericArchiveItem::fadeTarget() const
{
    return m_fadeTarget ? m_fadeTarget.data() : const_cast<GenericArchiveItem *>(this);
}

void GenericArchiveItem::setFadeTarget(QQuickItem *target)
{
    if (m_fadeTarget == target)
        return;
    // Both targets are resolved through fadeTarget(), so null stands for the card itself. The fade
    // must be stopped before the member changes, because stopFade() acts on the current target.
    // Example: a hidden card given a separate part gets opacity 1 itself while the part gets 0.
    QQuickItem *before = fadeTarget();
    stopFade();
    m_fadeTarget = target;
    QQuickItem *after = fadeTarget();
    // A look whose faded part comes and goes: the part made later shows as the card is now (a fade under way
    // ends there), and the card itself is not left faded out behind it.
    if (before != after) {
        before->setOpacity(1);
        after->setOpacity(m_shown ? 1 : 0);
    }
    Q_EMIT fadeTargetChanged();
}

void GenericArchiveItem::setThumbnailView(Controls::VirtualImage *view)
{
    if (m_thumbnailView == view)
        return;
    m_thumbnailView = view;
    // A view made after the picture arrived gets it at once, without waiting for the next
    // thumbnailChanged.
    if (view)
        view->setImage(m_cover);
    Q_EMIT thumbnailViewChanged();
}

void GenericArchiveItem::showThumbnail()
{
    setCover(m_viewModel->thumbnail());
}

void GenericArchiveItem::setCover(const QImage &cover)
{
    // The view is handed the picture even if the card already holds it; only the signals below
    // depend on a difference.
    if (m_thumbnailView)
        m_thumbnailView->setImage(cover);
    // The cache key compares image identity without reading pixels, so the same picture decoded
    // twice counts as a change.
    if (cover.isNull() == m_cover.isNull() && cover.cacheKey() == m_cover.cacheKey())
        return;
    m_cover = cover;
    Q_EMIT coverChanged();
    Q_EMIT lookChanged();
}

void GenericArchiveItem::setTitleFont(const QFont &font)
{
    // Font equality ignores which attributes were set explicitly, so the resolve mask is compared
    // too; fonts that look alike can still inherit differently.
    if (m_titleFont == font && m_titleFont.resolveMask() == font.resolveMask())
        return;
    m_titleFont = font;
    updateLineHeights();
}

void GenericArchiveItem::setTagsFont(const QFont &font)
{
    if (m_tagsFont == font && m_tagsFont.resolveMask() == font.resolveMask())
        return;
    m_tagsFont = font;
    updateLineHeights();
}

int GenericArchiveItem::lineHeight(const QFont &font, int padding)
{
    // Rounded up so that a fractional height is not cut off: a font height of 18.4 with padding 1
    // gives 20.4, hence 21.
    return int(std::ceil(QFontMetricsF(font).height() + 2 * padding));
}

void GenericArchiveItem::updateLineHeights()
{
    m_titleHeight = lineHeight(m_titleFont, TitlePadding);
    m_tagsHeight = lineHeight(m_tagsFont, 0);
    Q_EMIT fontsChanged();
    Q_EMIT lookChanged();
}

void GenericArchiveItem::updateTitle()
{
    const QString title = m_viewModel->title();
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
    Q_EMIT lookChanged();
}

void GenericArchiveItem::updateTagLine()
{
    // A hidden card has an empty line whatever its archive holds; a shown one with 300 characters
    // of tags keeps the first 160.
    const QString line = m_shown ? m_viewModel->archive().tagsClean().left(tagLineLength) : QString();
    if (line == m_tagLine)
        return;
    m_tagLine = line;
    Q_EMIT tagLineChanged();
    Q_EMIT lookChanged();
}

void GenericArchiveItem::updateBadges()
{
    const bool bookmarked = m_viewModel->bookmarked();
    // Progress 3 of 20 pages gives "3/20". The bookmarked archive is dereferenced only when the
    // bookmark flag is set.
    const QString bookmarkText =
        bookmarked ? QString::number(m_viewModel->bookmarkedArchive()->bookmarkProgressDisplay()) + QLatin1Char('/')
                         + QString::number(m_viewModel->pages())
                   : QString();
    const bool isNew = m_viewModel->isNew();
    const QString newText = isNew ? Extensions::LocalizedString::get(QStringLiteral("/Items/Archive/New/Text"))
                                  : QString();
    // Several of the connected signals may arrive for one change; those that leave all four values
    // equal end here. Otherwise the four are assigned before the signal, so a listener never reads
    // a mix of old and new.
    if (bookmarked == m_bookmarked && bookmarkText == m_bookmarkText && isNew == m_isNew && newText == m_newText)
        return;
    m_bookmarked = bookmarked;
    m_bookmarkText = bookmarkText;
    m_isNew = isNew;
    m_newText = newText;
    Q_EMIT badgesChanged();
    Q_EMIT lookChanged();
}

void GenericArchiveItem::updateMissingImage()
{
    if (m_missingImage == m_viewModel->missingImage())
        return;
    m_missingImage = m_viewModel->missingImage();
    Q_EMIT missingImageChanged();
    Q_EMIT lookChanged();
}

void GenericArchiveItem::setTagsFlyoutOpen(bool open)
{
    if (m_tagsFlyoutOpen == open)
        return;
    m_tagsFlyoutOpen = open;
    Q_EMIT tagsFlyoutOpenChanged();
}

void GenericArchiveItem::componentComplete()
{
    QQuickItem::componentComplete();
    // Must be set before bind(), which returns early without it.
    m_completed = true;
    // The decode size of the look is known only now; an archive handed in before waited for it.
    bind();
}

void GenericArchiveItem::bind()
{
    // An empty variant or one of another type starts no load and leaves the card's content alone.
    if (!m_completed || !m_archive.canConvert<Shared::Models::Main::Archive>())
        return;
    DetachedCommand::run(m_viewModel->load(m_archive.value<Shared::Models::Main::Archive>(), m_decodePixelWidth,
                                           m_decodePixelHeight),
                         QStringLiteral("loading an archive card"));
}

void GenericArchiveItem::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    // The order matters: updateTagLine() reads the new state, and the tag line is ready before
    // shownChanged makes the look lay out its texts.
    m_shown = shown;
    updateTagLine();
    Q_EMIT shownChanged();
}

QCoro::Task<> GenericArchiveItem::showCard(bool animate)
{
    QQuickItem *target = fadeTarget();
    // Stopping first clears an earlier fade and its pending end, so a repeated show starts afresh.
    stopFade();
    setShown(true);
    const bool animations = animate && Extensions::Animations::listFadesIn(target->window());
    if (!animations) {
        target->setOpacity(1);
        co_return;
    }
    Extensions::Animations::fadeIn(target, fadeDuration, QEasingCurve::InQuad);
    // Sets the end opacity after the fade's duration, whether or not the animation reached it.
    m_fadeEnd.start();
}

QCoro::Task<> GenericArchiveItem::hideCard(bool)
{
    // The hide is immediate whatever the flag says. The fade has to stop before the opacity is
    // written, or the animator could overwrite the 0.
    stopFade();
    fadeTarget()->setOpacity(0);
    setShown(false);
    co_return;
}

void GenericArchiveItem::finishFade()
{
    // Callable before the timer is due; stopping it keeps the end from being applied a second
    // time.
    m_fadeEnd.stop();
    fadeTarget()->setOpacity(1);
}

void GenericArchiveItem::stopFade()
{
    // A hide while a fade-in runs must win: neither the animator nor the delayed end may show the card again.
    m_fadeEnd.stop();
    Extensions::Animations::stopFade(fadeTarget());
}

void GenericArchiveItem::tagsPointerEntered(int pointerType, QPointF position)
{
    // Qt reports a mouse as Generic; a pen or a finger does not start the delay.
    if (pointerType != static_cast<int>(QPointingDevice::PointerType::Generic))
        return;
    m_pointer = position;
    m_hoverPending = true;
    // Starting a running timer restarts it, so each entry waits the full delay.
    m_tagsTimer.start();
}

void GenericArchiveItem::tagsPointerMoved(QPointF position)
{
    // Movement updates the place but not the timer: the delay counts from entry, and the flyout
    // uses the latest position.
    m_pointer = position;
}

void GenericArchiveItem::tagsPointerExited()
{
    m_hoverPending = false;
    m_tagsTimer.stop();
}

void GenericArchiveItem::tagsDelayElapsed()
{
    m_tagsTimer.stop();
    // An exit before the delay ends clears the pending flag, and an open flyout is not requested
    // again.
    if (!m_hoverPending || m_tagsFlyoutOpen)
        return;
    // Cleared before the signal, so one entry leads to at most one request.
    m_hoverPending = false;
    Q_EMIT tagsFlyoutRequested();
}

QPointF GenericArchiveItem::tagsFlyoutPosition(QRectF tagLine, QSizeF size) const
{
    // Without a settings service the flyout is placed as for Middle.
    const auto location = m_settings ? m_settings->tagsPopup() : Shared::Models::TagsPopupLocation::Middle;
    return tagsFlyoutPosition(location, tagLine, size, m_pointer);
}

QPointF GenericArchiveItem::tagsFlyoutPosition(Shared::Models::TagsPopupLocation location, QRectF tagLine,
                                               QSizeF size, QPointF pointer)
{
    const auto placement = Extensions::AppExtensions::toFlyoutPlacement(location);
    const QPointF placed = Extensions::AppExtensions::popupPosition(placement, tagLine, size, pointer);
    // Placed next to the line, then moved back by its width and down by the pointer's height in it: the flyout
    // opens where the pointer rests.
    return placed + QPointF(pointer.x() - tagLine.width(), pointer.y());
}

void GenericArchiveItem::openTab()
{
    // Script calls this without waiting; the coroutine runs on detached, and the text names the
    // operation.
    DetachedCommand::run(openTabAsync(), QStringLiteral("opening an archive from its card"));
}

QCoro::Task<> GenericArchiveItem::openTabAsync()
{
    // Checked before the view model is asked for a tab, so a refused record ends with the
    // notification alone.
    if (refuseTankoubon(m_viewModel->archive()))
        co_return;
    // The view model is shared: the card may go while the tab opens.
    const std::shared_ptr<ArchiveItemViewModel> viewModel = m_viewModel;
    QCoro::Task<> opening = viewModel->openTab({});
    co_await std::move(opening);
}

void GenericArchiveItem::download()
{
    DetachedCommand::run(downloadAsync(), QStringLiteral("downloading an archive from its card"));
}

QCoro::Task<> GenericArchiveItem::downloadAsync()
{
    // The view model lives on with the download when the card is recycled or goes.
    const std::shared_ptr<ArchiveItemViewModel> viewModel = m_viewModel;
    // The save works on a reference to the view model, so the local shared pointer has to stay in
    // this frame until the wait is over.
    QCoro::Task<> saving = Services::ArchiveDownload::saveAsync(*viewModel);
    co_await std::move(saving);
}

bool GenericArchiveItem::refuseTankoubon(const Shared::Models::Main::Archive &archive)
{
    if (!archive.isTank())
        return false;
    Shared::Messages::ShowNotification::send(
        Resources::ResourceLoader::lookUp(QStringLiteral("Items/Archive/TankoubonUnavailable/Title")),
        Resources::ResourceLoader::lookUp(QStringLiteral("Items/Archive/TankoubonUnavailable/Content")), 5000,
        Shared::Messages::NotificationSeverity::Informational);
    // True tells the caller to stop, as the user has already been informed; for other records
    // nothing is sent.
    return true;
}

} // namespace Tavrel::Ui::Views::Items
