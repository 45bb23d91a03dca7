#pragma once

#include <QByteArray>

namespace Tavrel::Bindings {

// A shared library opened at run time by its file name (a soname, found on the dynamic loader's search path).
// The program is not linked to the codec libraries, so that a system without them still starts and only lacks
// their formats. Closed when the object goes, unless kept for the rest of the process.
class NativeLibrary
{
public:
    NativeLibrary() = default;
    // Opens the library with every symbol bound at once: a library whose own dependencies are missing fails
    // here rather than at the first call.
    explicit NativeLibrary(const QByteArray &fileName);
    ~NativeLibrary();
    NativeLibrary(NativeLibrary &&other) noexcept;
    NativeLibrary &operator=(NativeLibrary &&other) noexcept;
    NativeLibrary(const NativeLibrary &) = delete;
    NativeLibrary &operator=(const NativeLibrary &) = delete;

    [[nodiscard]] bool isOpen() const { return m_handle != nullptr; }
    [[nodiscard]] const QByteArray &fileName() const { return m_fileName; }

    // The address of an export; null when the library is not open or has no such export.
    [[nodiscard]] void *resolve(const char *name) const;

    // Sets the function pointer to the export of that name; false (and a null pointer) when it is missing.
    template<typename Function>
    bool resolve(const char *name, Function &function) const
    {
        function = reinterpret_cast<Function>(resolve(name));
        return function != nullptr;
    }

    // Leaves the library loaded for the rest of the process: the codecs call its functions from then on.
    void keep();

private:
    void close();

    QByteArray m_fileName;
    void *m_handle = nullptr;
};

} // namespace Tavrel::Bindings
