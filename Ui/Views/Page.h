#pragma once

#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace Tavrel::Ui::Views {

// The logic behind one page of the main window's frame. The platform service creates it by kind and the
// frame shows its view (a QML file whose `page` property receives this object); the frame calls
// navigatedTo() once the view is in place and navigatingFrom() before another page replaces it.
class Page : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are created by the platform service")
    Q_PROPERTY(QVariant parameter READ parameter CONSTANT)

public:
    explicit Page(QObject *parent = nullptr);

    // The page's QML view, a file of the module.
    [[nodiscard]] virtual QUrl view() const = 0;

    [[nodiscard]] QVariant parameter() const { return m_parameter; }
    void setParameter(const QVariant &parameter) { m_parameter = parameter; }

    // Called by the frame once the view is in place: logs the page (category "tavrel.pages", info; the
    // end-to-end test follows the pages by it), then navigatedTo().
    Q_INVOKABLE void shown();
    // The view item is shown in the frame (the view is attached to the window).
    virtual void navigatedTo();
    // Another page is about to replace this one.
    Q_INVOKABLE virtual void navigatingFrom();

    // The page's class name without its namespace ("LoadingPage").
    [[nodiscard]] QString name() const;

private:
    QVariant m_parameter;
};

} // namespace Tavrel::Ui::Views
