#pragma once

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace Tavrel::Ui::Converters {

// What every value converter offers its bindings: `convert` from the source's value to what the view shows,
// and `convertBack` for two-way bindings. A failure (a converter that does not convert back, a parameter it
// cannot read) raises a C++ exception to C++ callers (NotImplementedError, std::invalid_argument); for a
// converter that QML created, the same failure becomes a JavaScript error of its engine, since an exception
// must not unwind through the engine.
class ValueConverter : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ValueConverter)
    QML_UNCREATABLE("a base of the converters")

public:
    explicit ValueConverter(QObject *parent = nullptr);

    Q_INVOKABLE QVariant convert(const QVariant &value, const QVariant &parameter = {}) const;
    Q_INVOKABLE QVariant convertBack(const QVariant &value, const QVariant &parameter = {}) const;

protected:
    [[nodiscard]] virtual QVariant convertValue(const QVariant &value, const QVariant &parameter) const = 0;
    // Not supported unless a converter says otherwise.
    [[nodiscard]] virtual QVariant convertBackValue(const QVariant &value, const QVariant &parameter) const;
};

} // namespace Tavrel::Ui::Converters
