/*
 * Makes a readable heading from an identifier-like text by changing its first letter and then its
 * underscores.
 */
#include "Ui/Converters/TagNamespaceConverter.h"

#include "Shared/Extensions/StringExtensions.h"
#include "Ui/Extensions/ConverterTools.h"

namespace Tavrel::Ui::Converters {

TagNamespaceConverter::TagNamespaceConverter(QObject *parent) : ValueConverter(parent) {}

QVariant TagNamespaceConverter::convertValue(const QVariant &value, const QVariant &parameter) const
{
    Q_UNUSED(parameter)
    if (Extensions::ConverterTools::isNull(value))
        return QString();
    // Underscores are replaced one for one, so two in a row leave two blanks.
    return Shared::Extensions::StringExtensions::upperFirstLetter(value.toString())
        .replace(QLatin1Char('_'), QLatin1Char(' '));
}

} // namespace Tavrel::Ui::Converters
