#pragma once

#include "Ui/Converters/ValueConverter.h"

#include <QMetaType>
#include <QString>

namespace Tavrel::Ui::Converters {

// A converter that needs to know its enumeration: values from QML are plain numbers, so `enumType` (the
// enumeration's C++ name, "Tavrel::Shared::Models::ArchiveStyle") names it, and is the target type of
// converting back.
class EnumTypedConverter : public Tavrel::Ui::Converters::ValueConverter
{
    Q_OBJECT
    QML_NAMED_ELEMENT(EnumTypedConverter)
    QML_UNCREATABLE("a base of the enumeration converters")
    Q_PROPERTY(QString enumType READ enumType WRITE setEnumType NOTIFY enumTypeChanged)

public:
    explicit EnumTypedConverter(QObject *parent = nullptr);

    [[nodiscard]] QString enumType() const { return m_enumType; }
    void setEnumType(const QString &name);

Q_SIGNALS:
    void enumTypeChanged();

protected:
    // The type `enumType` names; invalid when it names none.
    [[nodiscard]] QMetaType enumMetaType() const;

private:
    QString m_enumType;
};

} // namespace Tavrel::Ui::Converters
