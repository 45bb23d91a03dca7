/*
 * Presets the base class's two results to real booleans, which can still be replaced.
 */
#include "Ui/Converters/BoolToVisibilityConverter.h"

namespace Tavrel::Ui::Converters {

BoolToVisibilityConverter::BoolToVisibilityConverter(QObject *parent) : BoolToObjectConverter(parent)
{
    setTrueValue(true);
    setFalseValue(false);
}

} // namespace Tavrel::Ui::Converters
