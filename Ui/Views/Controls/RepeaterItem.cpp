/*
 * Turns mouse and keyboard input on a list entry into clicks. A press arms the item, and the
 * matching release raises the click through raiseClick unless a drag, a long hold, a lost grab,
 * lost focus or disabling has disarmed it in between. Mouse and keys have separate armed flags but
 * share the pressed state, which is what the outside sees. A mouse click can emit invoked and then
 * clicked; a key click emits clicked alone.
 */
#include "Ui/Views/Controls/RepeaterItem.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>

#include <cmath>

namespace Tavrel::Ui::Views::Controls {

namespace {

bool countedButton(Qt::MouseButton button)
{
    return button == Qt::LeftButton || button == Qt::MiddleButton;
}

bool clickKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

} // namespace

RepeaterItem::RepeaterItem(QQuickItem *parent)
    : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton | Qt::MiddleButton);
    setActiveFocusOnTab(true);
}

void RepeaterItem::setCommandParameter(const QVariant &value)
{
    // The types are compared too, because QVariant finds an int 1 and a double 1.0 equal, and such
    // a change would otherwise be lost.
    if (m_commandParameter == value && m_commandParameter.metaType() == value.metaType())
        return;
    m_commandParameter = value;
    Q_EMIT commandParameterChanged();
}

void RepeaterItem::setDataContext(const QVariant &value)
{
    if (m_dataContext == value && m_dataContext.metaType() == value.metaType())
        return;
    m_dataContext = value;
    Q_EMIT dataContextChanged();
}

void RepeaterItem::setCommandEnabled(bool enabled)
{
    if (m_commandEnabled == enabled)
        return;
    m_commandEnabled = enabled;
    Q_EMIT commandEnabledChanged();
}

void RepeaterItem::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

std::chrono::milliseconds RepeaterItem::now() const
{
    // A clock that was set replaces the real one; otherwise the steady clock is used, so changing
    // the system time cannot lengthen or shorten a press.
    if (m_clock)
        return m_clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

bool RepeaterItem::beyondDragThreshold(QPointF scenePosition) const
{
    const int threshold = QGuiApplication::styleHints()->startDragDistance();
    const QPointF moved = scenePosition - m_pressScenePosition;
    // Each axis counts by itself and must exceed the threshold: at 10, a move of (10, 10) is still
    // a click, (11, 0) is a drag. Scene positions keep the measure right if the item itself moves
    // under the pointer.
    return std::abs(moved.x()) > threshold || std::abs(moved.y()) > threshold;
}

void RepeaterItem::setPressed(bool pressed)
{
    if (m_pressed == pressed)
        return;
    m_pressed = pressed;
    Q_EMIT pressedChanged();
}

void RepeaterItem::setVisualFocus(bool visualFocus)
{
    if (m_visualFocus == visualFocus)
        return;
    m_visualFocus = visualFocus;
    Q_EMIT visualFocusChanged();
}

void RepeaterItem::disarm()
{
    m_pressArmed = false;
    setPressed(false);
}

void RepeaterItem::mousePressEvent(QMouseEvent *event)
{
    if (!countedButton(event->button()) || !isEnabled()) {
        event->ignore();
        return;
    }
    // Accepted, or the release would go elsewhere; a list around the item may still take the grab for a drag.
    event->accept();
    m_pressArmed = true;
    m_pressScenePosition = event->scenePosition();
    m_pressTime = now();
    setPressed(true);
    // A middle click leaves the focus where it is. The mouse reason keeps focusInEvent from
    // turning on the visual focus.
    if (event->button() == Qt::LeftButton)
        forceActiveFocus(Qt::MouseFocusReason);
}

void RepeaterItem::mouseMoveEvent(QMouseEvent *event)
{
    // Going too far ends the press for good; moving back to the start does not arm it again.
    if (m_pressArmed && beyondDragThreshold(event->scenePosition()))
        disarm();
    event->accept();
}

void RepeaterItem::mouseReleaseEvent(QMouseEvent *event)
{
    const Qt::MouseButton button = event->button();
    if (!countedButton(button)) {
        event->ignore();
        return;
    }
    event->accept();
    if (!isEnabled() || !m_pressArmed)
        return;
    const QPointF position = event->scenePosition();
    // Checked again here, as the release may lie elsewhere than the last move. A press held for
    // exactly clickLimit is already too long.
    if (beyondDragThreshold(position) || !contains(mapFromScene(position))
        || now() - m_pressTime >= clickLimit) {
        disarm();
        return;
    }
    m_pressArmed = false;
    // Only a plain left click selects; a middle click or a left click with Ctrl still runs the
    // command, with select false.
    const bool select = !event->modifiers().testFlag(Qt::ControlModifier) && button == Qt::LeftButton;
    raiseClick(true, select);
}

void RepeaterItem::mouseUngrabEvent()
{
    // Once another item has taken the grab, no release arrives here to end the press.
    disarm();
}

void RepeaterItem::keyPressEvent(QKeyEvent *event)
{
    // Not accepted: the keys go on to the list around the item.
    event->ignore();
    // Repeats are left out, so a key already held down when the focus arrives cannot arm the item.
    if (isEnabled() && clickKey(event->key()) && !event->isAutoRepeat()) {
        m_keyArmed = true;
        setPressed(true);
    }
}

void RepeaterItem::keyReleaseEvent(QKeyEvent *event)
{
    event->ignore();
    // A held key repeats as release and press pairs; only the last release ends the press. A release without
    // the press on this item (focus arrived while the key was down, as after Enter in a search box) is no
    // click either.
    if (event->isAutoRepeat() || !isEnabled() || !clickKey(event->key()) || !m_keyArmed)
        return;
    m_keyArmed = false;
    // The command is not run for keys, so the select value has no effect here.
    raiseClick(false, true);
}

void RepeaterItem::focusInEvent(QFocusEvent *event)
{
    QQuickItem::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    setVisualFocus(reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                   || reason == Qt::ShortcutFocusReason);
}

void RepeaterItem::focusOutEvent(QFocusEvent *event)
{
    QQuickItem::focusOutEvent(event);
    setVisualFocus(false);
    if (isEnabled()) {
        // The key's release will go to whatever has the focus next, so this press can no longer be
        // completed.
        m_keyArmed = false;
        setPressed(false);
    }
}

void RepeaterItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // Disabling drops both kinds of press, so one begun earlier cannot become a click after the
    // item is enabled again.
    if (change == ItemEnabledHasChanged && !value.boolValue) {
        m_keyArmed = false;
        disarm();
    }
}

void RepeaterItem::raiseClick(bool runCommand, bool select)
{
    // A handler may close the list and with it this item.
    QPointer self(this);
    // A disabled command holds back only invoked; clicked still follows.
    if (runCommand && m_commandEnabled)
        Q_EMIT invoked(m_commandParameter, select);
    if (!self)
        return;
    Q_EMIT clicked(m_dataContext);
    if (!self)
        return;
    // Cleared last, so the item normally still counts as pressed while the handlers run.
    setPressed(false);
}

} // namespace Tavrel::Ui::Views::Controls
