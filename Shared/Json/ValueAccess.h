#pragma once

// Internal to the JSON layer's sources: the bridge between our opaque views and the parser's DOM types.

#include "Shared/Json/Value.h"

#include <simdjson.h>

#include <cstring>
#include <type_traits>

namespace Tavrel::Shared::Json {

namespace Detail {
// The UTF-8 text as UTF-16 into `out`, which has room for as many units as the text has bytes (never too few);
// gives the number of units written. fromUtf8() with the allocation left to the caller.
qsizetype decodeUtf8(QByteArrayView utf8, char16_t *out);
} // namespace Detail

class ValueAccess
{
public:
    static_assert(sizeof(simdjson::dom::element) == sizeof(Value::m_raw));
    static_assert(sizeof(simdjson::dom::array::iterator) == sizeof(Value::ArrayIterator::m_raw));
    static_assert(sizeof(simdjson::dom::object::iterator) == sizeof(Value::ObjectIterator::m_raw));
    static_assert(std::is_trivially_copyable_v<simdjson::dom::element>);
    static_assert(std::is_trivially_copyable_v<simdjson::dom::array::iterator>);
    static_assert(std::is_trivially_copyable_v<simdjson::dom::object::iterator>);

    static Value make(const simdjson::dom::element &element)
    {
        Value value;
        std::memcpy(value.m_raw, &element, sizeof(element));
        return value;
    }

    static simdjson::dom::element element(const Value &value)
    {
        simdjson::dom::element element;
        std::memcpy(static_cast<void *>(&element), value.m_raw, sizeof(element));
        return element;
    }

    static Value::ArrayIterator make(const simdjson::dom::array::iterator &it)
    {
        Value::ArrayIterator result;
        std::memcpy(result.m_raw, &it, sizeof(it));
        return result;
    }

    static simdjson::dom::array::iterator arrayIterator(const Value::ArrayIterator &it)
    {
        simdjson::dom::array::iterator result;
        std::memcpy(static_cast<void *>(&result), it.m_raw, sizeof(result));
        return result;
    }

    static Value::ObjectIterator make(const simdjson::dom::object::iterator &it)
    {
        Value::ObjectIterator result;
        std::memcpy(result.m_raw, &it, sizeof(it));
        return result;
    }

    static simdjson::dom::object::iterator objectIterator(const Value::ObjectIterator &it)
    {
        simdjson::dom::object::iterator result;
        std::memcpy(static_cast<void *>(&result), it.m_raw, sizeof(result));
        return result;
    }
};

} // namespace Tavrel::Shared::Json
