#pragma once

#include "Ui/Converters/ValueConverter.h"

namespace Tavrel::Ui::Converters {

// An enumeration value as a 32-bit integer; converting back gives the member of `enumType` (the enumeration's
// C++ name) with that value.
class EnumToInt : public Tavrel::Ui::Converters::ValueConverter
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString enumType READ enumType WRITE setEnumType NOTIFY enumTypeChanged)

public:
    explicit EnumToInt(QObject *parent = nullptr);

    [[nodiscard]] QString enumType() const { return m_enumType; }
    void setEnumType(const QString &name);

Q_SIGNALS:
    void enumTypeChanged();

protected:
    [[nodiscard]] QVariant convertValue(const QVariant &value, const QVariant &parameter) const override;
    [[nodiscard]] QVariant convertBackValue(const QVariant &value, const QVariant &parameter) const override;

private:
    QString m_enumType;
};

} // namespace Tavrel::Ui::Converters
