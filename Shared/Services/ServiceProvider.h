#pragma once

#include "Shared/Services/ServiceDescriptor.h"

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <vector>

class QObject;
class QThread;

namespace Tavrel::Shared::Services {

// The built service container. Its registrations are fixed when it is built, so resolution needs no lock but
// the one that makes each singleton exactly once, also when several threads ask for it first at the same time.
//
// Singletons live as long as the container (and as long as anyone still holds them). When the container goes
// it lets go of them in the reverse order of their creation, so a service still has its dependencies while it
// is destroyed. A singleton that is a QObject belongs to the thread that built the container, whichever thread
// first resolved it.
class ServiceProvider
{
public:
    explicit ServiceProvider(std::vector<ServiceDescriptor> descriptors);
    ~ServiceProvider();

    ServiceProvider(const ServiceProvider &) = delete;
    ServiceProvider &operator=(const ServiceProvider &) = delete;

    // The registered instance for T; raises ServiceNotRegisteredError for an unregistered type, and whatever a
    // constructor raises. A type registered more than once resolves to its last registration.
    template<typename T>
    [[nodiscard]] std::shared_ptr<T> resolve()
    {
        return std::static_pointer_cast<T>(resolve(std::type_index(typeid(T))));
    }

    // As resolve(), but null for an unregistered type.
    template<typename T>
    [[nodiscard]] std::shared_ptr<T> tryResolve()
    {
        if (!isRegistered<T>())
            return nullptr;
        return resolve<T>();
    }

    template<typename T>
    [[nodiscard]] bool isRegistered() const
    {
        return isRegistered(std::type_index(typeid(T)));
    }

    // The instance of T when there is one already (a singleton made, or one handed in), else null; never makes
    // one.
    template<typename T>
    [[nodiscard]] std::shared_ptr<T> existing() const
    {
        return std::static_pointer_cast<T>(existing(std::type_index(typeid(T))));
    }

    [[nodiscard]] std::shared_ptr<void> resolve(std::type_index serviceType);
    [[nodiscard]] std::shared_ptr<void> existing(std::type_index serviceType) const;
    [[nodiscard]] bool isRegistered(std::type_index serviceType) const;

    // Moves a singleton made on another thread to the container's thread. Called by the factories of
    // registrations whose class is a QObject.
    void adoptSingleton(QObject *object) const;

private:
    struct Entry
    {
        explicit Entry(ServiceDescriptor registration)
            : descriptor(std::move(registration))
            , instance(descriptor.instance)
        {
        }

        ServiceDescriptor descriptor;
        std::mutex mutex;
        std::shared_ptr<void> instance;
    };

    std::shared_ptr<void> makeInstance(Entry &entry);

    std::unordered_map<std::type_index, std::unique_ptr<Entry>> m_entries;
    QThread *m_thread;
    std::mutex m_creationMutex;
    std::vector<Entry *> m_creationOrder;
};

} // namespace Tavrel::Shared::Services
