/*
 * Wraps the delivery of events in a catch-all, so that an exception leaving a handler becomes a
 * fault naming the event and the receiver's class, while the caller simply gets false.
 */
#include "Ui/Application.h"

#include "Shared/Services/CrashReporter.h"

#include <QEvent>
#include <QMetaEnum>

namespace Tavrel::Ui {

Application::Application(int &argc, char **argv)
    : QGuiApplication(argc, argv)
{
}

Application::~Application() = default;

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QGuiApplication::notify(receiver, event);
    } catch (...) {
        handleEscaped(std::current_exception(), receiver, event);
        return false;
    }
}

void Application::handleEscaped(std::exception_ptr error, const QObject *receiver, const QEvent *event)
{
    // Class and event names only: an object's name or a property could hold server text.
    QString where = QStringLiteral("handling an event");
    if (event) {
        // valueToKey() gives null for a type the enumeration has no name for, such as one
        // registered at run time; the text then carries the plain number instead.
        const char *type = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
        where = QStringLiteral("handling ") +
                (type ? QString::fromLatin1(type) : QString::number(static_cast<int>(event->type())));
    }
    if (receiver)
        where += QStringLiteral(" in ") + QString::fromLatin1(receiver->metaObject()->className());
    Shared::Services::CrashReporter::fault(std::move(error), where);
}

} // namespace Tavrel::Ui
