/*
 * Goes from a member's name to its number, from a variant's type to its enumeration, and from a
 * number back to a typed variant. Chained, metaEnumOf(), valueOf() and make() turn a text into a
 * variant of an enumeration known only at run time.
 */
#include "Ui/Extensions/EnumValue.h"

#include <QMetaObject>

#include <stdexcept>

namespace Tavrel::Ui::Extensions {

int EnumValue::valueOf(const QMetaEnum &enumeration, const QString &name)
{
    // keyToValue also takes a scope in front of the name; a markup name is the bare member.
    if (!enumeration.isValid() || name.isEmpty() || name.contains(QLatin1Char(':'))) {
        throw std::invalid_argument(
            QStringLiteral("\"%1\" is no member of %2").arg(name, QLatin1StringView(enumeration.name())).toStdString());
    }
    // The flag is needed because keyToValue() returns -1 for a failure, which can also be a real
    // member's value.
    bool ok = false;
    const int value = enumeration.keyToValue(name.toUtf8().constData(), &ok);
    if (!ok) {
        throw std::invalid_argument(
            QStringLiteral("\"%1\" is no member of %2").arg(name, QLatin1StringView(enumeration.name())).toStdString());
    }
    return value;
}

QMetaEnum EnumValue::metaEnumOf(QMetaType type)
{
    if (!type.isValid() || !type.flags().testFlag(QMetaType::IsEnumeration))
        return {};
    // For an enumeration this is the meta-object of the class or namespace around it.
    const QMetaObject *scope = type.metaObject();
    if (!scope)
        return {};
    // indexOfEnumerator() wants the bare name, so "A::B::Style" is cut to "Style".
    QByteArray name(type.name());
    const qsizetype colons = name.lastIndexOf("::");
    if (colons >= 0)
        name = name.mid(colons + 2);
    const int index = scope->indexOfEnumerator(name.constData());
    return index < 0 ? QMetaEnum() : scope->enumerator(index);
}

QVariant EnumValue::make(QMetaType type, qint64 value)
{
    // QVariant reads as many bytes as the type has, so the number is first narrowed to that size;
    // 300 in a one-byte type becomes 44.
    switch (type.sizeOf()) {
    case 1: {
        const auto narrow = static_cast<qint8>(value);
        return QVariant(type, &narrow);
    }
    case 2: {
        const auto narrow = static_cast<qint16>(value);
        return QVariant(type, &narrow);
    }
    case 4: {
        const auto narrow = static_cast<qint32>(value);
        return QVariant(type, &narrow);
    }
    case 8:
        return QVariant(type, &value);
    default:
        return {};
    }
}

} // namespace Tavrel::Ui::Extensions
