/*
 * Turns registrations into shared instances. Each registration becomes an entry in a map that is
 * filled in the constructor and not changed later; resolve() finds the entry and calls its
 * factory, which gets this provider and may resolve further types in turn. A singleton is kept in
 * its entry under the entry's own mutex and noted in order of completion, and the destructor walks
 * that order backwards.
 */
#include "Shared/Services/ServiceProvider.h"

#include "Shared/Extensions/TypeNames.h"
#include "Shared/Services/ServiceNotRegisteredError.h"
#include "Shared/Services/ServiceResolutionError.h"

#include <QObject>
#include <QStringList>
#include <QThread>

#include <algorithm>

namespace Tavrel::Shared::Services {

using Extensions::demangledTypeName;

namespace {

// The registrations this thread is constructing right now, innermost last: a registration met again on the way
// down is a dependency cycle, which would otherwise dead-lock on the singleton's own mutex.
thread_local std::vector<const ServiceDescriptor *> t_constructing;

class ConstructionScope
{
public:
    explicit ConstructionScope(const ServiceDescriptor &descriptor)
    {
        // Compared by address, which stays fixed because the map holds its entries by pointer. If
        // A needs B and B needs A, the chain reads A -> B -> A.
        if (std::find(t_constructing.begin(), t_constructing.end(), &descriptor) != t_constructing.end()) {
            QStringList chain;
            for (const ServiceDescriptor *outer : t_constructing)
                chain.append(demangledTypeName(outer->serviceType));
            chain.append(demangledTypeName(descriptor.serviceType));
            // Thrown before the push: the destructor does not run then, so the list stays
            // balanced.
            throw ServiceResolutionError(
                QStringLiteral("The services depend on each other in a cycle: %1.").arg(chain.join(QStringLiteral(" -> "))));
        }
        t_constructing.push_back(&descriptor);
    }
    ~ConstructionScope() { t_constructing.pop_back(); }

    ConstructionScope(const ConstructionScope &) = delete;
    ConstructionScope &operator=(const ConstructionScope &) = delete;
};

} // namespace

ServiceProvider::ServiceProvider(std::vector<ServiceDescriptor> descriptors) : m_thread(QThread::currentThread())
{
    for (ServiceDescriptor &descriptor : descriptors) {
        const std::type_index type = descriptor.serviceType;
        m_entries.insert_or_assign(type, std::make_unique<Entry>(std::move(descriptor)));
    }
}

ServiceProvider::~ServiceProvider()
{
    // A dependency is finished before the service that asked for it, so it stands earlier in the
    // list.
    for (auto it = m_creationOrder.rbegin(); it != m_creationOrder.rend(); ++it)
        (*it)->instance.reset();
}

bool ServiceProvider::isRegistered(std::type_index serviceType) const
{
    return m_entries.find(serviceType) != m_entries.end();
}

std::shared_ptr<void> ServiceProvider::resolve(std::type_index serviceType)
{
    const auto found = m_entries.find(serviceType);
    if (found == m_entries.end())
        throw ServiceNotRegisteredError(demangledTypeName(serviceType));
    Entry &entry = *found->second;

    // A ready-made instance is not changed after construction, so it is read without the lock.
    if (!entry.descriptor.factory)
        return entry.instance;

    // Must come before the lock: on a cycle this thread already holds that mutex.
    ConstructionScope scope(entry.descriptor);
    if (entry.descriptor.lifetime == ServiceLifetime::Transient)
        return makeInstance(entry);

    std::lock_guard lock(entry.mutex);
    if (!entry.instance) {
        // If the factory raises, the entry stays empty and the next resolution tries again.
        entry.instance = makeInstance(entry);
        // Different singletons are made under different entry mutexes, so the shared list needs
        // its own.
        std::lock_guard orderLock(m_creationMutex);
        m_creationOrder.push_back(&entry);
    }
    return entry.instance;
}

std::shared_ptr<void> ServiceProvider::existing(std::type_index serviceType) const
{
    const auto found = m_entries.find(serviceType);
    if (found == m_entries.end())
        return nullptr;
    Entry &entry = *found->second;
    std::lock_guard lock(entry.mutex);
    return entry.instance;
}

std::shared_ptr<void> ServiceProvider::makeInstance(Entry &entry)
{
    std::shared_ptr<void> instance = entry.descriptor.factory(*this);
    if (!instance) {
        throw ServiceResolutionError(QStringLiteral("The registration of %1 made no instance.")
                                         .arg(demangledTypeName(entry.descriptor.serviceType)));
    }
    return instance;
}

void ServiceProvider::adoptSingleton(QObject *object) const
{
    // Qt moves an object only from the thread it lives in, and only when it has no parent.
    if (object && object->thread() != m_thread && object->thread() == QThread::currentThread() && !object->parent())
        object->moveToThread(m_thread);
}

} // namespace Tavrel::Shared::Services
