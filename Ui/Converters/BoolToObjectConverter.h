#pragma once

#include "Ui/Converters/ValueConverter.h"

namespace Tavrel::Ui::Converters {

// A boolean to one of two values; a parameter "true" (any case) inverts it. Anything but a bool counts as false.
class BoolToObjectConverter : public Tavrel::Ui::Converters::ValueConverter
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant trueValue READ trueValue WRITE setTrueValue NOTIFY trueValueChanged)
    Q_PROPERTY(QVariant falseValue READ falseValue WRITE setFalseValue NOTIFY falseValueChanged)

public:
    explicit BoolToObjectConverter(QObject *parent = nullptr);

    [[nodiscard]] QVariant trueValue() const { return m_trueValue; }
    void setTrueValue(const QVariant &value);
    [[nodiscard]] QVariant falseValue() const { return m_falseValue; }
    void setFalseValue(const QVariant &value);

Q_SIGNALS:
    void trueValueChanged();
    void falseValueChanged();

protected:
    [[nodiscard]] QVariant convertValue(const QVariant &value, const QVariant &parameter) const override;
    // True when the value equals `trueValue` (a null value never does), inverted by the parameter.
    [[nodiscard]] QVariant convertBackValue(const QVariant &value, const QVariant &parameter) const override;

private:
    QVariant m_trueValue;
    QVariant m_falseValue;
};

} // namespace Tavrel::Ui::Converters
