#include "Ui/Converters/Converters.h"

namespace Tavrel::Ui::Converters {

Converters::Converters(QObject *parent)
    : QObject(parent),
      m_boolToVisibility(new BoolToVisibilityConverter(this)),
      m_boolNegation(new BoolNegationConverter(this)),
      m_stringVisibility(new StringVisibilityConverter(this)),
      m_emptyObjectToObject(new EmptyObjectToObjectConverter(this)),
      m_emptyStringToObject(new EmptyStringToObjectConverter(this)),
      m_fileSizeToFriendlyString(new FileSizeToFriendlyStringConverter(this))
{
    m_emptyObjectToObject->setNotEmptyValue(true);
    m_emptyObjectToObject->setEmptyValue(false);
    m_emptyStringToObject->setNotEmptyValue(true);
    m_emptyStringToObject->setEmptyValue(false);
}

} // namespace Tavrel::Ui::Converters
