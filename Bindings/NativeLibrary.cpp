/*
 * Owns one dlopen handle: moving transfers it and leaves the source closed, and the destructor
 * closes whatever is still held.
 */
#include "Bindings/NativeLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace Tavrel::Bindings {

NativeLibrary::NativeLibrary(const QByteArray &fileName)
    : m_fileName(fileName)
{
    if (!fileName.isEmpty())
        m_handle = ::dlopen(fileName.constData(), RTLD_NOW | RTLD_LOCAL);
}

NativeLibrary::~NativeLibrary()
{
    close();
}

NativeLibrary::NativeLibrary(NativeLibrary &&other) noexcept
    : m_fileName(std::move(other.m_fileName))
    , m_handle(std::exchange(other.m_handle, nullptr))
{
}

NativeLibrary &NativeLibrary::operator=(NativeLibrary &&other) noexcept
{
    if (this != &other) {
        close();
        m_fileName = std::move(other.m_fileName);
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

void *NativeLibrary::resolve(const char *name) const
{
    if (!m_handle)
        return nullptr;
    return ::dlsym(m_handle, name);
}

void NativeLibrary::keep()
{
    // Forgetting the handle is what prevents dlclose. Afterwards isOpen() is false and resolve()
    // gives null, so every export must be resolved before this call.
    m_handle = nullptr;
}

void NativeLibrary::close()
{
    if (m_handle)
        ::dlclose(std::exchange(m_handle, nullptr));
}

} // namespace Tavrel::Bindings
