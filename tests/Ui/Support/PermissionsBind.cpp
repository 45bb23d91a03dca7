#include "tests/Ui/Support/PermissionsBind.h"
#include "Shared/Extensions/PoolTask.h"

#include <QSemaphore>
#include <QThreadPool>

#include <memory>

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
    QThreadPool *pool = Shared::Extensions::PoolTask::workPool();
    pool->waitForDone();
    // A pool thread has the capabilities of the thread that started it, and one started while bound by a thread
    // that kept root's (the network thread, a decoder's) would write where the test wants a refusal. So every
    // thread the pool may use is started now, from this lowered thread, and then kept by the pool while idle.
    const int count = pool->maxThreadCount();
    auto started = std::make_shared<QSemaphore>();
    auto go = std::make_shared<QSemaphore>();
    for (int i = 0; i < count; ++i) {
        pool->start([started, go] {
            started->release();
            go->acquire();
        });
    }
    started->acquire(count);
    go->release(count);
}

PermissionsBind::~PermissionsBind()
{
    if (!m_lowered)
        return;
    Shared::Extensions::PoolTask::workPool()->waitForDone();
    __user_cap_data_struct data[2] = {};
    if (capabilities(data)) {
        data[0].effective = m_effective;
        (void)setCapabilities(data);
    }
}

} // namespace Tavrel::Testing
