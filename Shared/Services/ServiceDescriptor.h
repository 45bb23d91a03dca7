#pragma once

#include "Shared/Services/ServiceLifetime.h"

#include <functional>
#include <memory>
#include <typeindex>

namespace Tavrel::Shared::Services {

class ServiceProvider;

// Builds one instance of a registration. The pointer it returns already points at the registered service type
// (not at the implementation), so the container can hand it out by a plain static cast.
using ServiceFactory = std::function<std::shared_ptr<void>(ServiceProvider &)>;

// One registration: which type it answers, how its instances are made and how long they live.
struct ServiceDescriptor
{
    std::type_index serviceType;
    std::type_index implementationType;
    ServiceLifetime lifetime = ServiceLifetime::Singleton;
    // Empty for a registration of a ready-made instance.
    ServiceFactory factory;
    // The ready-made singleton, when the registration was given one.
    std::shared_ptr<void> instance;
};

} // namespace Tavrel::Shared::Services
