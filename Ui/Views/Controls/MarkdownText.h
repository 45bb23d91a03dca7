#pragma once

#include <QObject>
#include <QQuickTextDocument>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Tavrel::Ui::Views::Controls {

// What a Markdown viewer on a page needs, done as the Markdown dialog does it: the text rendered into the
// viewer's own document (raw HTML stays text, images are left out) and only http and https links opened.
class MarkdownText : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;

    Q_INVOKABLE void render(QQuickTextDocument *document, const QString &markdown) const;
    Q_INVOKABLE bool openLink(const QString &link) const;
};

} // namespace Tavrel::Ui::Views::Controls
