/*
 * Turns raw keys, wheel steps, taps and hovering into reader actions. The event methods for keys,
 * wheel and releases gather the current state and settings into plain values, let ReaderKeys,
 * ReaderWheel or ReaderTapZones decide, and then carry out the action on the reader. The returned
 * flag tells the caller whether the event was handled. Hovering is the exception: it runs over a
 * timer and a flag, which together open the thumbnail overlay after a delay. Settings and platform
 * service may be null, and each use has a fallback.
 */
#include "Ui/Views/Tabs/Content/ReaderInput.h"

#include "Shared/Services/PlatformService.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/ViewModels/ArchivePageViewModel.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "Ui/Extensions/ResolveOrNull.h"
#include "Ui/Services/DesktopPlatformService.h"
#include "Ui/Views/Tabs/Content/ArchiveReader.h"
#include "Ui/Views/Tabs/Content/ReaderKeys.h"
#include "Ui/Views/Tabs/Content/ReaderTapZones.h"
#include "Ui/Views/Tabs/Content/ReaderWheel.h"

namespace Tavrel::Ui::Views::Tabs::Content {

using Extensions::resolveOrNull;

namespace {

constexpr int overlayHoverMs = 500;
constexpr int overlayHoverOtherMs = 300;

// Page turns and the overlay are coroutines, while the event methods must return their result at
// once, so the task is started detached. The text names the operation.
void start(QCoro::Task<> task, const char *where)
{
    Shared::ViewModels::DetachedCommand::run(std::move(task), QString::fromLatin1(where));
}

} // namespace

ReaderInput::ReaderInput(ArchiveReader &reader)
    : m_reader(reader)
    , m_settings(resolveOrNull<Shared::Services::SettingsService>())
    , m_platform(resolveOrNull<Shared::Services::PlatformService>())
{
    m_hoverTimer.setSingleShot(true);
    // The flag decides at the timeout, because leaving the area clears it but lets the timer run
    // on.
    QObject::connect(&m_hoverTimer, &QTimer::timeout, &m_hoverTimer, [this] {
        if (m_overlayHover)
            start(m_reader.openOverlay(), "opening the thumbnail overlay");
    });
}

void ReaderInput::stop()
{
    m_hoverTimer.stop();
}

QInputDevice::DeviceType ReaderInput::deviceKind(const QPointingDevice *device)
{
    // An event without a device counts as coming from a mouse.
    return device ? device->type() : QInputDevice::DeviceType::Mouse;
}

bool ReaderInput::keyDown(int key, int modifiers)
{
    ReaderKeys::Input input;
    input.key = key;
    input.modifiers = Qt::KeyboardModifiers(modifiers);
    input.showReader = m_reader.readerShown();
    input.changingPage = m_reader.changingPage();
    // Without settings, scrolling does not change the page and the keyboard step falls back to
    // 200.
    input.scrollToChangePage = m_settings && m_settings->scrollToChangePage();
    input.keyboardScroll = m_settings ? m_settings->keyboardScroll() : 200;
    input.scroll = m_reader.verticalScroll();
    const ReaderKeys::Result result = ReaderKeys::keyDown(input);
    // Focus is taken before the action runs, and also for a handled key that has no action.
    if (result.handled)
        m_reader.focusReader();
    switch (result.action) {
    case ReaderKeys::Action::None:
        break;
    case ReaderKeys::Action::Close:
        m_reader.closeReader();
        break;
    case ReaderKeys::Action::NextPage:
        // The argument separates a plain page turn (false) from one reached by scrolling (true);
        // the wheel below passes true in both directions.
        start(m_reader.nextPage(false), "turning the page");
        break;
    case ReaderKeys::Action::PrevPage:
        start(m_reader.prevPage(false), "turning the page");
        break;
    case ReaderKeys::Action::NextPageScrolled:
        start(m_reader.nextPage(true), "turning the page");
        break;
    case ReaderKeys::Action::PrevPageScrolled:
        start(m_reader.prevPage(true), "turning the page");
        break;
    case ReaderKeys::Action::Scroll:
        m_reader.setVerticalOffset(result.offset);
        break;
    case ReaderKeys::Action::PrevArchive:
        m_reader.prevArchive();
        break;
    case ReaderKeys::Action::NextArchive:
        m_reader.nextArchive();
        break;
    }
    return result.handled;
}

bool ReaderInput::keyUp(int key) const
{
    return ReaderKeys::keyUpHandled(key, m_reader.readerShown());
}

bool ReaderInput::wheel(double deltaY, int modifiers, int buttons, const QPointingDevice *device)
{
    Shared::ViewModels::ArchivePageViewModel *viewModel = m_reader.data();
    ReaderWheel::Input input;
    input.delta = deltaY;
    input.modifiers = Qt::KeyboardModifiers(modifiers);
    input.buttons = Qt::MouseButtons(buttons);
    input.mouse = deviceKind(device) == QInputDevice::DeviceType::Mouse;
    input.changingPage = m_reader.changingPage();
    input.vertical = m_reader.useVerticalReader();
    // 100 is the neutral zoom when there is no view model; a zoom result is then dropped further
    // down, though the event still reports what ReaderWheel decided.
    input.zoomValue = viewModel ? viewModel->zoomValue() : 100;
    input.scrollToChangePage = m_settings && m_settings->scrollToChangePage();
    input.scroll = m_reader.verticalScroll();
    const ReaderWheel::Result result = ReaderWheel::wheel(input);
    switch (result.action) {
    case ReaderWheel::Action::None:
        break;
    case ReaderWheel::Action::Zoom:
        if (viewModel)
            viewModel->setZoomValue(result.zoomValue);
        break;
    case ReaderWheel::Action::NextPage:
        start(m_reader.nextPage(true), "turning the page");
        break;
    case ReaderWheel::Action::PrevPage:
        start(m_reader.prevPage(true), "turning the page");
        break;
    }
    // Returned as decided, whether or not an action was started: an event can be handled with no
    // action.
    return result.handled;
}

bool ReaderInput::released(double x, int button, const QPointingDevice *device)
{
    const bool mouse = deviceKind(device) == QInputDevice::DeviceType::Mouse;
    // Without settings the map option counts as on, the same reading as in hitAreaEntered.
    const ReaderTapZones::Result result = ReaderTapZones::released(
        x, m_reader.viewport().width(), Qt::MouseButton(button), mouse, !m_settings || m_settings->showMap());
    // One release gives two separate results, one for the edge and one for the button, carried out
    // in that order. Either may be None, which is passed over.
    for (const ReaderTapZones::Action action : {result.edge, result.button}) {
        switch (action) {
        case ReaderTapZones::Action::None:
            break;
        case ReaderTapZones::Action::PrevPage:
            start(m_reader.prevPage(false), "turning the page");
            break;
        case ReaderTapZones::Action::NextPage:
            start(m_reader.nextPage(false), "turning the page");
            break;
        case ReaderTapZones::Action::OpenOverlay:
            start(m_reader.openOverlay(), "opening the thumbnail overlay");
            break;
        // Same turn as PrevPage, but the reader takes the focus first.
        case ReaderTapZones::Action::FocusPrevPage:
            m_reader.focusReader();
            start(m_reader.prevPage(false), "turning the page");
            break;
        case ReaderTapZones::Action::FocusNextPage:
            m_reader.focusReader();
            start(m_reader.nextPage(false), "turning the page");
            break;
        }
    }
    return result.handled;
}

bool ReaderInput::doubleTapped(double x, int button)
{
    // Only the left button counts, and only at a position that ReaderTapZones accepts for the
    // current viewport width; otherwise the event is left to others.
    if (button != Qt::LeftButton || !ReaderTapZones::togglesFullScreen(x, m_reader.viewport().width()))
        return false;
    if (m_platform)
        Q_EMIT m_platform->toggleFullScreenModeRequested();
    // The tap counts as handled even when there is no platform service to pass the request to.
    return true;
}

void ReaderInput::hitAreaEntered(const QPointingDevice *device)
{
    // Hovering does nothing while the reader is hidden, for a touch screen, or when the map option
    // is off.
    if (!m_reader.readerShown() || deviceKind(device) == QInputDevice::DeviceType::TouchScreen
        || (m_settings && !m_settings->showMap()))
        return;
    m_overlayHover = true;
    const bool desktop = dynamic_cast<Services::DesktopPlatformService *>(m_platform.get()) != nullptr;
    // Starting a running timer restarts it, so the delay counts from the latest entry. With 500
    // ms, leaving at 200 and coming back at 300 opens the overlay at 800. The shorter delay also
    // applies when there is no platform service, as the cast of null gives null.
    m_hoverTimer.start(desktop ? overlayHoverMs : overlayHoverOtherMs);
}

void ReaderInput::hitAreaExited()
{
    // Clearing the flag is enough to cancel: the timer may still fire, but its handler then does
    // nothing.
    m_overlayHover = false;
}

} // namespace Tavrel::Ui::Views::Tabs::Content
