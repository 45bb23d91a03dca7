/*
 * Creates a QML view synchronously in a control's own engine and context, then links the two sizes
 * in opposite directions: the view's implicit size goes up to the control, and the control's
 * actual size goes down to the view. Both links also run once by hand, because the signals report
 * later changes only.
 */
#include "Ui/Views/Controls/ControlView.h"

#include "Ui/Resources/ModuleUrl.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

namespace Tavrel::Ui::Views::Controls {

QQuickItem *loadControlView(QQuickItem *control, const QString &path, const QString &propertyName,
                            const QLoggingCategory &category)
{
    QQmlEngine *engine = qmlEngine(control);
    if (!engine)
        return nullptr;
    QQmlComponent component(engine, Resources::moduleUrl(path), QQmlComponent::PreferSynchronous);
    QObject *made = component.createWithInitialProperties({{propertyName, QVariant::fromValue(control)}},
                                                          qmlContext(control));
    auto *view = qobject_cast<QQuickItem *>(made);
    // An object that is not a QQuickItem also ends here and is deleted; after a failed load the
    // pointer is null and the delete does nothing.
    if (!view) {
        qCWarning(category) << "the view" << path << "did not load:" << component.errorString();
        delete made;
        return nullptr;
    }
    // The QObject parent owns the view and deletes it with the control; the parent item only
    // places it in the scene.
    view->setParent(control);
    view->setParentItem(control);
    const auto followImplicitSize = [control, view] {
        control->setImplicitWidth(view->implicitWidth());
        control->setImplicitHeight(view->implicitHeight());
    };
    QObject::connect(view, &QQuickItem::implicitWidthChanged, control, followImplicitSize);
    QObject::connect(view, &QQuickItem::implicitHeightChanged, control, followImplicitSize);
    followImplicitSize();
    const auto fill = [control, view] { view->setSize(control->size()); };
    QObject::connect(control, &QQuickItem::widthChanged, view, fill);
    QObject::connect(control, &QQuickItem::heightChanged, view, fill);
    fill();
    return view;
}

} // namespace Tavrel::Ui::Views::Controls
