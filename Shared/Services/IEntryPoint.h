#pragma once

namespace Tavrel::Shared::Services {

// Marks the running program: the desktop registers its one instance, and its platform service receives it.
class IEntryPoint
{
public:
    virtual ~IEntryPoint() = default;
};

} // namespace Tavrel::Shared::Services
