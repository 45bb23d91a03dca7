#pragma once

#include <QLoggingCategory>
#include <QQuickItem>
#include <QString>

namespace Tavrel::Ui::Views::Controls {

// The look of a control written in C++: a QML file of the module made as the control's child, which receives
// the control in its required property `propertyName`, fills the control and gives it its implicit size.
// Null (with a warning in `category`) when the file does not load or the control is in no engine.
[[nodiscard]] QQuickItem *loadControlView(QQuickItem *control, const QString &path, const QString &propertyName,
                                          const QLoggingCategory &category);

} // namespace Tavrel::Ui::Views::Controls
