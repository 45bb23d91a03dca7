/*
 * Holds the state of a settings row and turns mouse and key events into a pressed state, clicked()
 * and commandInvoked(). A setter emits its change signal only when the value differs, so a binding
 * that writes the same value back causes no further updates. Completion loads the look and then
 * brings it in line with isButton. From there a press sets the pressed state, a release reports
 * the click, and losing the pointer or the focus ends the press without one.
 */
#include "Ui/Views/Controls/ModernInput.h"

#include "Ui/Extensions/Animations.h"
#include "Ui/Views/Controls/ControlView.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace Tavrel::Ui::Views::Controls {

namespace {

Q_LOGGING_CATEGORY(lcInput, "tavrel.ui.input")

bool activates(const QKeyEvent *event)
{
    // Return and the keypad's Enter are separate key codes in Qt, so both are listed. Auto-repeat
    // events are turned down, or a held key would count as many presses.
    const int key = event->key();
    return !event->isAutoRepeat() && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space);
}

} // namespace

ModernInput::ModernInput(QQuickItem *parent) : QQuickItem(parent)
{
    // Other buttons are the input's and the page's (context menus).
    setAcceptedMouseButtons(Qt::LeftButton);
}

void ModernInput::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
}

void ModernInput::setDescription(const QString &description)
{
    if (m_description == description)
        return;
    m_description = description;
    Q_EMIT descriptionChanged();
}

void ModernInput::setContent(QQuickItem *content)
{
    if (m_content == content)
        return;
    m_content = content;
    Q_EMIT contentChanged();
}

void ModernInput::setInputHorizontalAlignment(int alignment)
{
    if (m_inputHorizontalAlignment == alignment)
        return;
    m_inputHorizontalAlignment = alignment;
    Q_EMIT inputHorizontalAlignmentChanged();
}

void ModernInput::setGlyph(int glyph)
{
    if (m_glyph == glyph)
        return;
    m_glyph = glyph;
    Q_EMIT glyphChanged();
}

void ModernInput::setIcon(QQuickItem *icon)
{
    if (m_icon == icon)
        return;
    m_icon = icon;
    Q_EMIT iconChanged();
}

void ModernInput::setIsButton(bool isButton)
{
    // Comes before the equality check, so the Tab policy is set again even when isButton keeps its
    // value.
    setActiveFocusOnTab(isButton);
    if (m_isButton == isButton)
        return;
    m_isButton = isButton;
    Q_EMIT isButtonChanged();
}

void ModernInput::setRightGlyph(int glyph)
{
    if (m_rightGlyph == glyph)
        return;
    m_rightGlyph = glyph;
    Q_EMIT rightGlyphChanged();
}

void ModernInput::setCommandEnabled(bool enabled)
{
    if (m_commandEnabled == enabled)
        return;
    m_commandEnabled = enabled;
    Q_EMIT commandEnabledChanged();
}

void ModernInput::setCommandParameter(const QVariant &parameter)
{
    if (m_commandParameter == parameter)
        return;
    m_commandParameter = parameter;
    Q_EMIT commandParameterChanged();
}

void ModernInput::setRightColumnWidth(qreal width)
{
    // The comparison is relative: from the default -1 a width of 0 differs and is stored, while
    // 200 set twice stops here.
    if (qFuzzyCompare(m_rightColumnWidth, width))
        return;
    m_rightColumnWidth = width;
    Q_EMIT rightColumnWidthChanged();
}

void ModernInput::setGrouped(bool grouped)
{
    if (m_grouped == grouped)
        return;
    m_grouped = grouped;
    Q_EMIT groupedChanged();
}

void ModernInput::setTag(QObject *tag)
{
    if (m_tag == tag)
        return;
    m_tag = tag;
    Q_EMIT tagChanged();
}

void ModernInput::applyTemplate()
{
    // The look's flag is written here alone. A later setIsButton() changes how input is answered
    // at once, but buttonLook stays as it was until this runs again.
    if (m_buttonLook != m_isButton) {
        m_buttonLook = m_isButton;
        Q_EMIT buttonLookChanged();
    }
    setPressed(false);
}

void ModernInput::componentComplete()
{
    QQuickItem::componentComplete();
    if (!m_view)
        m_view = loadControlView(this, QStringLiteral("Views/Controls/ModernInputView.qml"), QStringLiteral("row"),
                                 lcInput());
    // By now the values given in markup are set, so buttonLook is taken from the row's declared
    // isButton and not from the default.
    applyTemplate();
    Extensions::Animations::setRepositionAnimation(this);
}

void ModernInput::mousePressEvent(QMouseEvent *event)
{
    // An ignored press goes on to the items beneath. Accepting it below makes this row the one
    // that gets the release.
    if (!answersInput() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setPressed(true);
    event->accept();
}

void ModernInput::mouseReleaseEvent(QMouseEvent *event)
{
    if (!answersInput() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The command goes out before clicked(), with pressed still true for the handlers of both.
    // With commandEnabled false the click is still reported.
    if (m_commandEnabled)
        Q_EMIT commandInvoked(m_commandParameter);
    Q_EMIT clicked();
    setPressed(false);
}

void ModernInput::mouseUngrabEvent()
{
    // Another item took the pointer (a flick scrolling the page): no release will come to end the press.
    setPressed(false);
}

void ModernInput::keyPressEvent(QKeyEvent *event)
{
    // An ignored key travels on to the parent items; one that passes stays accepted and ends here.
    if (!answersInput() || !activates(event)) {
        event->ignore();
        return;
    }
    setPressed(true);
}

void ModernInput::keyReleaseEvent(QKeyEvent *event)
{
    // Holding a key also produces repeated releases. activates() drops them, so one long hold
    // gives one clicked().
    if (!answersInput() || !activates(event)) {
        event->ignore();
        return;
    }
    Q_EMIT clicked();
    setPressed(false);
}

void ModernInput::focusOutEvent(QFocusEvent *event)
{
    QQuickItem::focusOutEvent(event);
    // If the focus moves while a key is down, its release goes to another item, so the press has
    // to end here.
    setPressed(false);
}

void ModernInput::setPressed(bool pressed)
{
    // One press can be ended more than once, say by a release and then a loss of focus; only the
    // first emits pressedChanged().
    if (m_pressed == pressed)
        return;
    m_pressed = pressed;
    Q_EMIT pressedChanged();
}

} // namespace Tavrel::Ui::Views::Controls
