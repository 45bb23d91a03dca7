#include "tests/Ui/Support/PermissionsBind.h"

#include <QThreadPool>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Tavrel::Testing {

namespace {

// Capabilities are per thread; the raw calls need no libcap.
bool capabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool setCapabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, data) == 0;
}

constexpr std::uint32_t overrides =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

} // namespace

PermissionsBind::PermissionsBind()
{
    if (geteuid() != 0)
        return;
    __user_cap_data_struct data[2] = {};
    if (!capabilities(data)) {
        m_active = false;
        return;
    }
    m_effective = data[0].effective;
    data[0].effective &= ~overrides;
    if (!setCapabilities(data)) {
        m_active = false;
        return;
    }
    m_lowered = true;
    QThreadPool::globalInstance()->waitForDone();
}

PermissionsBind::~PermissionsBind()
{
    if (!m_lowered)
        return;
    QThreadPool::globalInstance()->waitForDone();
    __user_cap_data_struct data[2] = {};
    if (capabilities(data)) {
        data[0].effective = m_effective;
        (void)setCapabilities(data);
    }
}

} // namespace Tavrel::Testing
