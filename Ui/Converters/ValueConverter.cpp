/*
 * Wraps the protected conversion methods in guarded, which decides how a failure leaves: as the
 * C++ exception or as a JavaScript error. Subclasses can therefore just throw.
 */
#include "Ui/Converters/ValueConverter.h"

#include "Ui/Converters/NotImplementedError.h"

#include <QJSEngine>

#include <exception>

namespace Tavrel::Ui::Converters {

namespace {

template<typename Call>
QVariant guarded(const QObject *converter, Call call)
{
    QJSEngine *engine = qjsEngine(converter);
    // No engine is known for an object made in plain C++, so its exceptions travel on to the
    // caller.
    if (!engine)
        return call();
    try {
        return call();
    } catch (const std::exception &error) {
        engine->throwError(QString::fromUtf8(error.what()));
        // throwError returns here after recording the error; the null variant only completes the
        // call.
        return {};
    }
}

} // namespace

ValueConverter::ValueConverter(QObject *parent) : QObject(parent) {}

QVariant ValueConverter::convert(const QVariant &value, const QVariant &parameter) const
{
    return guarded(this, [&] { return convertValue(value, parameter); });
}

QVariant ValueConverter::convertBack(const QVariant &value, const QVariant &parameter) const
{
    return guarded(this, [&] { return convertBackValue(value, parameter); });
}

// metaObject() is virtual, so the message names the concrete subclass.
QVariant ValueConverter::convertBackValue(const QVariant &value, const QVariant &parameter) const
{
    Q_UNUSED(value)
    Q_UNUSED(parameter)
    throw NotImplementedError(QStringLiteral("%1 does not convert back").arg(QString::fromLatin1(metaObject()->className())));
}

} // namespace Tavrel::Ui::Converters
