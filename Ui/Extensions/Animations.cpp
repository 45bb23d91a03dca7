/*
 * Fades items in and out, and lets an item slide to its new place after its position changed. A
 * fade is one named animation object kept as a child of the item, which is how the next fade finds
 * and replaces it. Sliding runs through the attached object: setReposition queues startWatching,
 * which connects moved to the position signals, and moved drives m_offset through m_slide. The
 * slide leaves the item's x and y alone and shifts only its drawing, so layouts see the final
 * position throughout.
 */
#include "Ui/Extensions/Animations.h"

#include <QMatrix4x4>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>
#include <QVariantAnimation>
#include <QtQml/qqml.h>

#include <QHash>

#include <atomic>

namespace Tavrel::Ui::Extensions {

namespace {

constexpr auto fadeName = "Tavrel.Animations.Fade";

// One OpacityAnimator component per engine; the engine owns it.
QObject *createAnimator(QQuickItem *item)
{
    QQmlEngine *engine = qmlEngine(item);
    if (!engine)
        return nullptr;
    // The map outlives the engines, but each component dies with its engine and its QPointer then
    // turns null. A later engine at the same address thus gets a new component instead of a
    // dangling one.
    static QHash<QQmlEngine *, QPointer<QQmlComponent>> components;
    QPointer<QQmlComponent> &component = components[engine];
    if (!component) {
        component = new QQmlComponent(engine, engine);
        component->setData("import QtQuick\nOpacityAnimator {}", QUrl(QStringLiteral("qrc:/Tavrel/Ui/Fade.qml")));
    }
    return component->isReady() ? component->create(engine->rootContext()) : nullptr;
}

} // namespace

// Draws the item shifted by an offset: the slide of a reposition.
class Animations::Offset : public QQuickTransform
{
public:
    using QQuickTransform::QQuickTransform;

    [[nodiscard]] QPointF value() const { return m_value; }
    void setValue(QPointF value)
    {
        if (m_value == value)
            return;
        m_value = value;
        // Without this the new offset would not reach the screen, as a transform is applied again
        // only once it is marked changed.
        update();
    }

    void applyTo(QMatrix4x4 *matrix) const override { matrix->translate(float(m_value.x()), float(m_value.y())); }

private:
    QPointF m_value;
};

// m_item stays null when the parent is no QQuickItem; the methods that use it rely on checks for
// that.
Animations::Animations(QObject *parent) : QObject(parent), m_item(qobject_cast<QQuickItem *>(parent)) {}

Animations::~Animations() = default;

Animations *Animations::qmlAttachedProperties(QObject *object)
{
    return new Animations(object);
}

namespace {
// Atomic because the flag is shared by the whole process and may be read and set without a lock.
std::atomic<bool> listFadesInSoftware{false};
} // namespace

// False only without a window, or when the software renderer draws it and the switch is off.
bool Animations::listFadesIn(QQuickWindow *window)
{
    if (!window)
        return false;
    const QSGRendererInterface *renderer = window->rendererInterface();
    // Before the first frame nothing says how the window is drawn; it fades as on any desktop.
    return !renderer || renderer->graphicsApi() != QSGRendererInterface::Software || listFadesInSoftware.load();
}

void Animations::setListFadesInSoftware(bool on)
{
    listFadesInSoftware.store(on);
}

void Animations::fade(QQuickItem *item, qreal from, qreal to, int durationMs, const QEasingCurve &easing)
{
    if (!item || !item->window())
        return;
    // Two fades on one item would both write its opacity, so the running one has to go first.
    stopFade(item);
    const int duration = qMax(0, durationMs);
    if (QObject *animator = createAnimator(item)) {
        animator->setObjectName(QLatin1StringView(fadeName));
        // Being a child of the item makes the animator findable for stopFade and ends its life
        // with the item.
        animator->setParent(item);
        animator->setProperty("target", QVariant::fromValue(item));
        animator->setProperty("from", from);
        animator->setProperty("to", to);
        animator->setProperty("duration", duration);
        animator->setProperty("easing", QVariant::fromValue(easing));
        // The animator's C++ class is not public in Qt, so signals, properties and start are
        // reached by name.
        QObject::connect(animator, SIGNAL(stopped()), animator, SLOT(deleteLater()));
        QMetaObject::invokeMethod(animator, "start");
    } else {
        // An item made in C++ without an engine: the same fade on the UI thread.
        auto *animation = new QVariantAnimation(item);
        animation->setObjectName(QLatin1StringView(fadeName));
        animation->setStartValue(from);
        animation->setEndValue(to);
        animation->setDuration(duration);
        animation->setEasingCurve(easing);
        QPointer<QQuickItem> target(item);
        QObject::connect(animation, &QVariantAnimation::valueChanged, item, [target](const QVariant &value) {
            if (target)
                target->setOpacity(value.toReal());
        });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // With the item as context the callback is dropped if the item dies first, so the captured
    // pointer is valid whenever it runs.
    QTimer::singleShot(duration, item, [item] { item->update(); });
}

void Animations::stopFade(QQuickItem *item)
{
    if (!item)
        return;
    // Direct children only, so that a fade running on a nested item is left alone.
    if (auto *running = item->findChild<QObject *>(QLatin1StringView(fadeName), Qt::FindDirectChildrenOnly)) {
        QMetaObject::invokeMethod(running, "stop");
        // Stopping merely schedules the deletion. Deleting now frees the name at once, so a later
        // findChild cannot return the stopped fade; Qt discards the pending deletion along with
        // the object.
        delete running;
    }
}

void Animations::fadeIn(QQuickItem *item, int durationMs, const QEasingCurve &easing)
{
    // The start is 0 whatever the current opacity, so an item at 0.5 begins again from
    // transparent.
    fade(item, 0, 1, durationMs, easing);
}

void Animations::fadeOut(QQuickItem *item, int durationMs, const QEasingCurve &easing)
{
    fade(item, 1, 0, durationMs, easing);
}

void Animations::fadeIn(int durationMs, int easingType)
{
    // m_item may be null here; fade returns before it touches the item.
    fadeIn(m_item, durationMs, QEasingCurve(static_cast<QEasingCurve::Type>(easingType)));
}

void Animations::fadeOut(int durationMs, int easingType)
{
    fadeOut(m_item, durationMs, QEasingCurve(static_cast<QEasingCurve::Type>(easingType)));
}

void Animations::setRepositionAnimation(QQuickItem *item)
{
    // The argument true creates the attached object if the item has none yet.
    if (auto *attached = qobject_cast<Animations *>(qmlAttachedPropertiesObject<Animations>(item, true)))
        attached->setReposition(true);
}

void Animations::setReposition(bool on)
{
    if (m_reposition == on)
        return;
    m_reposition = on;
    Q_EMIT repositionChanged();
    if (!m_item)
        return;
    if (!on) {
        if (m_slide)
            m_slide->stop();
        // Clearing the offset draws the item at its real position at once instead of leaving it
        // stuck mid-slide.
        if (m_offset)
            m_offset->setValue({});
        return;
    }
    // The connections outlast switching off, as moved checks m_reposition itself; connecting again
    // would handle each move twice.
    if (m_watching)
        return;
    // The first layout pass places the item where it starts: watch only from the turn after next, as the
    // item's first placement is no move.
    QPointer<Animations> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                QMetaObject::invokeMethod(self, &Animations::startWatching, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

QPointF Animations::repositionOffset() const
{
    return m_offset ? m_offset->value() : QPointF();
}

void Animations::startWatching()
{
    // Switching on, off and on again before the queued calls run queues this method twice, so the
    // second run must stop here.
    if (!m_item || m_watching)
        return;
    m_watching = true;
    // The first jump is measured from this position.
    m_lastPosition = m_item->position();
    connect(m_item, &QQuickItem::xChanged, this, &Animations::moved);
    connect(m_item, &QQuickItem::yChanged, this, &Animations::moved);
}

void Animations::moved()
{
    const QPointF now = m_item->position();
    // The jump points from the new place back to the old: moving x from 0 to 100 gives -100, which
    // draws the item at 0 again.
    const QPointF jump = m_lastPosition - now;
    // Recorded before the checks below, so moves made while the item is hidden do not add to a
    // later slide.
    m_lastPosition = now;
    if (!m_reposition || !m_item->window() || !m_item->isVisible())
        return;
    if (!m_offset) {
        m_offset = new Offset(this);
        m_offset->appendToItem(m_item);
    }
    if (!m_slide) {
        m_slide = new QVariantAnimation(this);
        m_slide->setDuration(repositionDuration);
        m_slide->setEasingCurve(QEasingCurve::OutExpo);
        // The slide ends at offset zero, where the item is drawn at its real position.
        m_slide->setEndValue(QPointF());
        connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            if (m_offset)
                m_offset->setValue(value.toPointF());
        });
    }
    // From where it is drawn now (mid-slide, perhaps) to its new place.
    const QPointF start = m_offset->value() + jump;
    // At x 100 with offset -40 the item is drawn at 60. A move to 150 adds a jump of -50, so the
    // slide restarts at -90 and the item is still drawn at 60. Changes of x and y signalled one
    // after the other add up the same way.
    m_slide->stop();
    m_slide->setStartValue(start);
    // Applied before the animation starts, so the item is not drawn unshifted at its new place
    // first.
    m_offset->setValue(start);
    m_slide->start();
}

} // namespace Tavrel::Ui::Extensions
