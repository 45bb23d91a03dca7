/*
 * Presets the inherited pair to true and false, so the empty-text test yields a bool.
 */
#include "Ui/Converters/StringVisibilityConverter.h"

namespace Tavrel::Ui::Converters {

StringVisibilityConverter::StringVisibilityConverter(QObject *parent) : EmptyStringToObjectConverter(parent)
{
    setNotEmptyValue(true);
    setEmptyValue(false);
}

} // namespace Tavrel::Ui::Converters
