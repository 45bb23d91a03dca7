/*
 * Sorts a QVariant by the id of its stored type and never by trying a conversion, so a text that
 * looks like a number is still a text.
 */
#include "Shared/Extensions/VariantExtensions.h"

namespace Tavrel::Shared::Extensions {

namespace Detail {

IntegerKind integerKind(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::SChar:
        return IntegerKind::Signed;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return IntegerKind::Unsigned;
    // A registered enumeration has an id of its own and ends here too.
    default:
        return IntegerKind::None;
    }
}

bool isFloatingPoint(const QVariant &value)
{
    const int id = value.metaType().id();
    return id == QMetaType::Double || id == QMetaType::Float;
}

} // namespace Detail

QString variantTypeName(const QVariant &value)
{
    // A valid QVariant holding a null pointer passes this and gives its type's name.
    if (!value.isValid())
        return QStringLiteral("null");
    return QString::fromLatin1(value.metaType().name());
}

} // namespace Tavrel::Shared::Extensions
