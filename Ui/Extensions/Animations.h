#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

class QVariantAnimation;

namespace Tavrel::Ui::Extensions {

// The views' shared animations.
//
// Fades run as an OpacityAnimator, Qt Quick's render-thread animation: the toolkit's counterpart of a
// compositor animation. It writes its end value back to the item's `opacity` when it is done, which is where
// the item ends up on screen anyway; callers that want another final opacity set it after the fade. A fade
// on an item that is not in a window does nothing; when the duration is over the item is asked to redraw.
//
// Reposition: `Animations.reposition: true` on an item (or setRepositionAnimation from C++) makes every later
// move of the item by its layout slide from the old place to the new one over 300 ms with an exponential
// ease-out. The layout places the item at once and only its drawing is offset and eased back, so layouts and
// positioners never fight the animation.
class Animations : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(Tavrel::Ui::Extensions::Animations)
    QML_UNCREATABLE("an attached type: Animations.reposition")
    Q_PROPERTY(bool reposition READ reposition WRITE setReposition NOTIFY repositionChanged)

public:
    static constexpr int repositionDuration = 300;

    explicit Animations(QObject *parent = nullptr);
    ~Animations() override;

    static Animations *qmlAttachedProperties(QObject *object);

    static void fadeIn(QQuickItem *item, int durationMs, const QEasingCurve &easing = QEasingCurve::Linear);
    static void fadeOut(QQuickItem *item, int durationMs, const QEasingCurve &easing = QEasingCurve::Linear);
    // Stops a running fade of the item where it stands.
    static void stopFade(QQuickItem *item);
    // Whether the items of a list (cards, page thumbnails) fade in and out in `window`: not where it is drawn in
    // software, where the processor redraws every fading item frame after frame and a grid filling with covers
    // spends most of its time on that (desktops drawn without a GPU turn their animations off for the same
    // reason). Tests of the fades turn them on there.
    [[nodiscard]] static bool listFadesIn(QQuickWindow *window);
    static void setListFadesInSoftware(bool on);
    static void setRepositionAnimation(QQuickItem *item);

    // The same for QML, on the item this is attached to (`Animations.fadeIn(200, Easing.OutCubic)`).
    Q_INVOKABLE void fadeIn(int durationMs, int easingType = QEasingCurve::Linear);
    Q_INVOKABLE void fadeOut(int durationMs, int easingType = QEasingCurve::Linear);

    [[nodiscard]] bool reposition() const { return m_reposition; }
    void setReposition(bool on);

    // Where the item is drawn relative to its layout place while a move slides (zero at rest).
    [[nodiscard]] QPointF repositionOffset() const;

Q_SIGNALS:
    void repositionChanged();

private:
    static void fade(QQuickItem *item, qreal from, qreal to, int durationMs, const QEasingCurve &easing);
    void startWatching();
    void moved();

    QPointer<QQuickItem> m_item;
    bool m_reposition = false;
    bool m_watching = false;
    QPointF m_lastPosition;
    class Offset;
    QPointer<Offset> m_offset;
    QVariantAnimation *m_slide = nullptr;
};

} // namespace Tavrel::Ui::Extensions
