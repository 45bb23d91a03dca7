/*
 * Keeps the ordered registrations and builds the container from them. add() appends, so a type may
 * be listed more than once, while replace() leaves one entry for its type; both first refuse a
 * descriptor that could make nothing. build() leaves the list intact.
 */
#include "Shared/Services/ServiceCollection.h"

#include "Shared/Extensions/TypeNames.h"
#include "Shared/Services/ServiceResolutionError.h"

#include <algorithm>

namespace Tavrel::Shared::Services {

namespace {

// A null ready-made instance ends up here too, since fromInstance() gives its descriptor an empty
// factory.
void checkMakesSomething(const ServiceDescriptor &descriptor)
{
    if (!descriptor.factory && !descriptor.instance) {
        throw ServiceResolutionError(QStringLiteral("A registration of %1 has neither a factory nor an instance.")
                                         .arg(Extensions::demangledTypeName(descriptor.serviceType)));
    }
}

} // namespace

ServiceCollection &ServiceCollection::add(ServiceDescriptor descriptor)
{
    checkMakesSomething(descriptor);
    m_descriptors.push_back(std::move(descriptor));
    return *this;
}

// Types A, B, A, C with a new A become A, B, C: the first A is overwritten in place and the second
// erased.
ServiceCollection &ServiceCollection::replace(ServiceDescriptor descriptor)
{
    checkMakesSomething(descriptor);
    const qsizetype index = indexOf(descriptor.serviceType);
    if (index < 0) {
        m_descriptors.push_back(std::move(descriptor));
        return *this;
    }
    // Read before the move below, as the lambda still needs the type afterwards.
    const std::type_index type = descriptor.serviceType;
    m_descriptors[static_cast<size_t>(index)] = std::move(descriptor);
    // Later registrations of the same type would win at resolution; the replacement is meant to be the one.
    m_descriptors.erase(std::remove_if(m_descriptors.begin() + index + 1, m_descriptors.end(),
                                       [type](const ServiceDescriptor &d) { return d.serviceType == type; }),
                        m_descriptors.end());
    return *this;
}

qsizetype ServiceCollection::indexOf(std::type_index serviceType) const
{
    const auto found = std::find_if(m_descriptors.begin(), m_descriptors.end(),
                                    [serviceType](const ServiceDescriptor &d) { return d.serviceType == serviceType; });
    return found == m_descriptors.end() ? -1 : static_cast<qsizetype>(found - m_descriptors.begin());
}

std::unique_ptr<ServiceProvider> ServiceCollection::build() const
{
    return std::make_unique<ServiceProvider>(m_descriptors);
}

} // namespace Tavrel::Shared::Services
