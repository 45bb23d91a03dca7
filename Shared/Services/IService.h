#pragma once

#include <qcoro/qcorotask.h>

namespace Tavrel::Shared::Services {

// A service with asynchronous start-up work, run once by Service::initServices().
class IService
{
public:
    virtual ~IService() = default;

    virtual QCoro::Task<> init() = 0;
};

} // namespace Tavrel::Shared::Services
