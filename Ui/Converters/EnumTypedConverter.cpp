/*
 * Keeps the enumeration's name as text and looks its type up on each enumMetaType call, so a type
 * registered after the name was set is still found.
 */
#include "Ui/Converters/EnumTypedConverter.h"

namespace Tavrel::Ui::Converters {

EnumTypedConverter::EnumTypedConverter(QObject *parent) : ValueConverter(parent) {}

void EnumTypedConverter::setEnumType(const QString &name)
{
    if (m_enumType == name)
        return;
    m_enumType = name;
    Q_EMIT enumTypeChanged();
}

QMetaType EnumTypedConverter::enumMetaType() const
{
    return m_enumType.isEmpty() ? QMetaType() : QMetaType::fromName(m_enumType.toUtf8());
}

} // namespace Tavrel::Ui::Converters
