#pragma once

#include <QString>

#include <stdexcept>

namespace Tavrel::Ui::Converters {

// An operation the class does not offer: a converter asked to convert back where it only converts, a value
// outside the enumeration a mapping knows.
class NotImplementedError : public std::logic_error
{
public:
    explicit NotImplementedError(const QString &message);
};

} // namespace Tavrel::Ui::Converters
