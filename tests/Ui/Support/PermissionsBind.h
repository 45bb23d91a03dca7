#pragma once

#include <cstdint>

namespace Tavrel::Testing {

// While it lives, file permission bits stop this process as they stop any user, also when the suite runs as
// root: the capabilities that let root write into a read-only folder are lowered for the calling thread, and
// the program's work pool is emptied so that the threads it starts next (from this thread) inherit that. A test
// of a refused write holds one around the write.
class PermissionsBind
{
public:
    PermissionsBind();
    ~PermissionsBind();
    PermissionsBind(const PermissionsBind &) = delete;
    PermissionsBind &operator=(const PermissionsBind &) = delete;

    // Whether permissions bind now (false when root's capabilities could not be lowered).
    [[nodiscard]] bool active() const { return m_active; }

private:
    bool m_active = true;
    bool m_lowered = false;
    std::uint32_t m_effective = 0;
};

} // namespace Tavrel::Testing
