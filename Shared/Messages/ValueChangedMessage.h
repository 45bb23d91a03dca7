#pragma once

#include <utility>

namespace Tavrel::Shared::Messages {

// A message that carries one value, copied in when it is made.
template<typename T>
class ValueChangedMessage
{
public:
    using ValueType = T;

    explicit ValueChangedMessage(T value)
        : m_value(std::move(value))
    {
    }

    [[nodiscard]] const T &value() const { return m_value; }

private:
    T m_value;
};

} // namespace Tavrel::Shared::Messages
