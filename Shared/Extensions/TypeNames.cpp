/*
 * Turns the compiler's name of a type into readable text, or gives it back unchanged when it
 * cannot be demangled.
 */
#include "Shared/Extensions/TypeNames.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace Tavrel::Shared::Extensions {

QString demangledTypeName(const char *mangledName)
{
    int status = 0;
    // __cxa_demangle() allocates with malloc(), so free() has to release it.
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangledName, nullptr, nullptr, &status),
                                                          &std::free);
    if (status == 0 && demangled)
        return QString::fromUtf8(demangled.get());
    return QString::fromLatin1(mangledName);
}

} // namespace Tavrel::Shared::Extensions
