#pragma once

#include <QPointF>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

namespace Tavrel::Ui::Views::Controls {

// The clickable frame around one item of a list (an archive card, a page thumbnail, a tag chip); its children
// are the item's look. A quick left or middle click (released within 300 ms of the press, on this item, without
// a drag) emits `invoked` with the item's `commandParameter` and whether the click brings what it opens to the
// front, then `clicked` with the `dataContext`. Enter and Space emit `clicked` alone: lists that act only on
// `invoked` ignore the keyboard, lists that act on `clicked` answer it. The right button is left to the content
// (context menus).
//
// UI thread.
class RepeaterItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant commandParameter READ commandParameter WRITE setCommandParameter NOTIFY
                   commandParameterChanged)
    Q_PROPERTY(QVariant dataContext READ dataContext WRITE setDataContext NOTIFY dataContextChanged)
    // Whether a quick click emits `invoked` (the command's can-execute); `clicked` comes either way.
    Q_PROPERTY(bool commandEnabled READ commandEnabled WRITE setCommandEnabled NOTIFY commandEnabledChanged)
    // The pressed look: from a counted press or an Enter/Space key press until the click, the key release,
    // the press's end without a click, a loss of focus or the item being disabled.
    Q_PROPERTY(bool pressed READ isPressed NOTIFY pressedChanged)
    // Active focus that the keyboard brought (Tab, Backtab, a shortcut): the focus look. A click also takes the
    // focus, but shows no ring for it.
    Q_PROPERTY(bool visualFocus READ hasVisualFocus NOTIFY visualFocusChanged)

public:
    // A monotonic time source, in milliseconds; tests replace it.
    using Clock = std::function<std::chrono::milliseconds()>;

    // A press held this long or longer is no click.
    static constexpr std::chrono::milliseconds clickLimit{300};

    explicit RepeaterItem(QQuickItem *parent = nullptr);

    [[nodiscard]] QVariant commandParameter() const { return m_commandParameter; }
    void setCommandParameter(const QVariant &value);
    [[nodiscard]] QVariant dataContext() const { return m_dataContext; }
    void setDataContext(const QVariant &value);
    [[nodiscard]] bool commandEnabled() const { return m_commandEnabled; }
    void setCommandEnabled(bool enabled);
    [[nodiscard]] bool isPressed() const { return m_pressed; }
    [[nodiscard]] bool hasVisualFocus() const { return m_visualFocus; }

    void setClock(Clock clock);

Q_SIGNALS:
    void commandParameterChanged();
    void dataContextChanged();
    void commandEnabledChanged();
    void pressedChanged();
    void visualFocusChanged();
    // `select` is true for a plain left click: what the command opens comes to the front; false for a middle
    // click or a click with Ctrl held.
    void invoked(const QVariant &item, bool select);
    void clicked(const QVariant &clickedItem);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    [[nodiscard]] std::chrono::milliseconds now() const;
    [[nodiscard]] bool beyondDragThreshold(QPointF scenePosition) const;
    void setPressed(bool pressed);
    void setVisualFocus(bool visualFocus);
    // Ends a press that will give no click.
    void disarm();
    void raiseClick(bool runCommand, bool select);

    QVariant m_commandParameter;
    QVariant m_dataContext;
    bool m_commandEnabled = true;
    bool m_pressed = false;
    bool m_visualFocus = false;
    Clock m_clock;
    std::chrono::milliseconds m_pressTime{0};
    // A press of this item that may still end in a click; a release without one (the item appeared under a
    // held button, the press went to another item, the pointer dragged) is no click.
    bool m_pressArmed = false;
    QPointF m_pressScenePosition;
    // Likewise for Enter and Space: pressed while this item had the focus.
    bool m_keyArmed = false;
};

} // namespace Tavrel::Ui::Views::Controls
