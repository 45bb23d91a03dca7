#pragma once

#include "Ui/Converters/ValueConverter.h"

namespace Tavrel::Ui::Converters {

// True when the value is the member of its enumeration that the parameter names (exact case); null for a
// value that is no defined member or a parameter that is no text; a name that is no member raises. Converting
// back gives the member that the parameter names. Values from QML are plain numbers, so `enumType` (the
// enumeration's C++ name, "Tavrel::Shared::Models::ArchiveStyle") says which enumeration they belong to, and
// is the target type of converting back.
class EnumConverter : public Tavrel::Ui::Converters::ValueConverter
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString enumType READ enumType WRITE setEnumType NOTIFY enumTypeChanged)

public:
    explicit EnumConverter(QObject *parent = nullptr);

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
