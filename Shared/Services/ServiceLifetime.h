#pragma once

namespace Tavrel::Shared::Services {

enum class ServiceLifetime {
    // One instance, made at its first resolution and kept until the container goes.
    Singleton,
    // A new instance on every resolution, owned by whoever resolved it.
    Transient,
};

} // namespace Tavrel::Shared::Services
