#pragma once

#include <QString>

#include <typeindex>
#include <typeinfo>

namespace Tavrel::Shared::Extensions {

// Readable C++ name of a type ("Tavrel::Shared::Services::PlatformService"), for error messages.
[[nodiscard]] QString demangledTypeName(const char *mangledName);
[[nodiscard]] inline QString demangledTypeName(const std::type_info &type)
{
    return demangledTypeName(type.name());
}
[[nodiscard]] inline QString demangledTypeName(std::type_index type)
{
    return demangledTypeName(type.name());
}

template<typename T>
[[nodiscard]] QString typeName()
{
    return demangledTypeName(typeid(T));
}

} // namespace Tavrel::Shared::Extensions
