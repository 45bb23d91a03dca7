#pragma once

#include "Ui/Converters/ValueConverter.h"

#include <limits>

namespace Tavrel::Ui::Converters {

// A number to `trueValue` when it lies strictly between the bounds that are set (NaN leaves a bound unset;
// with neither set nothing is in range), else to `falseValue`; a parameter "true" inverts. Null gives
// `nullValue`. Text is read as a number in the current locale, and text that is none counts as 0.
class DoubleToObjectConverter : public Tavrel::Ui::Converters::ValueConverter
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant trueValue READ trueValue WRITE setTrueValue NOTIFY trueValueChanged)
    Q_PROPERTY(QVariant falseValue READ falseValue WRITE setFalseValue NOTIFY falseValueChanged)
    Q_PROPERTY(QVariant nullValue READ nullValue WRITE setNullValue NOTIFY nullValueChanged)
    Q_PROPERTY(double greaterThan READ greaterThan WRITE setGreaterThan NOTIFY greaterThanChanged)
    Q_PROPERTY(double lessThan READ lessThan WRITE setLessThan NOTIFY lessThanChanged)

public:
    explicit DoubleToObjectConverter(QObject *parent = nullptr);

    [[nodiscard]] QVariant trueValue() const { return m_trueValue; }
    void setTrueValue(const QVariant &value);
    [[nodiscard]] QVariant falseValue() const { return m_falseValue; }
    void setFalseValue(const QVariant &value);
    [[nodiscard]] QVariant nullValue() const { return m_nullValue; }
    void setNullValue(const QVariant &value);
    [[nodiscard]] double greaterThan() const { return m_greaterThan; }
    void setGreaterThan(double bound);
    [[nodiscard]] double lessThan() const { return m_lessThan; }
    void setLessThan(double bound);

Q_SIGNALS:
    void trueValueChanged();
    void falseValueChanged();
    void nullValueChanged();
    void greaterThanChanged();
    void lessThanChanged();

protected:
    [[nodiscard]] QVariant convertValue(const QVariant &value, const QVariant &parameter) const override;

private:
    QVariant m_trueValue;
    QVariant m_falseValue;
    QVariant m_nullValue;
    double m_greaterThan = std::numeric_limits<double>::quiet_NaN();
    double m_lessThan = std::numeric_limits<double>::quiet_NaN();
};

} // namespace Tavrel::Ui::Converters
