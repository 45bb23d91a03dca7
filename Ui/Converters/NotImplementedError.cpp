/*
 * Hands the message to std::logic_error as UTF-8, which is how guarded decodes what().
 */
#include "Ui/Converters/NotImplementedError.h"

namespace Tavrel::Ui::Converters {

NotImplementedError::NotImplementedError(const QString &message) : std::logic_error(message.toStdString()) {}

} // namespace Tavrel::Ui::Converters
