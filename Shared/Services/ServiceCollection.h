/*
 * Turns typed registrations into type-erased descriptors that a container can carry out later. The
 * public templates fix the lifetime and whether to append or replace; constructed(), fromFactory()
 * and fromInstance() do the conversion and check the types at compile time. Registering creates no
 * service: a factory runs later, resolves what it needs from the provider it is given, and passes
 * a singleton that is a QObject to adoptSingleton().
 */
#pragma once

#include "Shared/Services/ServiceDescriptor.h"
#include "Shared/Services/ServiceProvider.h"

#include <QObject>

#include <concepts>
#include <memory>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace Tavrel::Shared::Services {

namespace Detail {
// Lets fromFactory() refuse a factory that returns a raw or unique pointer; only an exact
// std::shared_ptr matches the true case below.
template<typename T>
struct IsSharedPtr : std::false_type {};
template<typename T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
} // namespace Detail

// The registration list from which the container is built, in registration order.
//
// A registration names the service type it answers and how to make it:
//   addSingleton<PlatformService, StubPlatformService>()                   parameterless constructor
//   addSingleton<UpdatesService, StubUpdatesService, PlatformService, ISettingsStorageService>()
//                                   constructor taking std::shared_ptr of each listed service, in that order
//   addSingleton<ImageProcessingService>([](ServiceProvider &p) { return std::make_shared<...>(...); })
//   addSingleton<IEntryPoint>(entryPoint)                                  a ready-made instance
// and the same for transients. replace...() puts a new registration in place of the one for the same service
// type, at its position in the list (at the end when there was none).
class ServiceCollection
{
public:
    template<typename TService, typename TImpl = TService, typename... TDeps>
    ServiceCollection &addSingleton()
    {
        return add(constructed<TService, TImpl, TDeps...>(ServiceLifetime::Singleton));
    }

    // The requires clause separates this from the overload for instances, as a shared_ptr cannot
    // be called with a provider. TFactory is deduced, so callers name only TService.
    template<typename TService, typename TFactory>
        requires std::invocable<TFactory &, ServiceProvider &>
    ServiceCollection &addSingleton(TFactory factory)
    {
        return add(fromFactory<TService>(ServiceLifetime::Singleton, std::move(factory)));
    }

    // Has no transient counterpart: one ready-made object cannot be new for each resolve.
    template<typename TService, typename TImpl>
        requires std::convertible_to<TImpl *, TService *>
    ServiceCollection &addSingleton(std::shared_ptr<TImpl> instance)
    {
        return add(fromInstance<TService>(std::move(instance)));
    }

    template<typename TService, typename TImpl = TService, typename... TDeps>
    ServiceCollection &addTransient()
    {
        return add(constructed<TService, TImpl, TDeps...>(ServiceLifetime::Transient));
    }

    template<typename TService, typename TFactory>
        requires std::invocable<TFactory &, ServiceProvider &>
    ServiceCollection &addTransient(TFactory factory)
    {
        return add(fromFactory<TService>(ServiceLifetime::Transient, std::move(factory)));
    }

    // The new descriptor brings its own lifetime, so this also turns a transient registration into
    // a singleton.
    template<typename TService, typename TImpl = TService, typename... TDeps>
    ServiceCollection &replaceSingleton()
    {
        return replace(constructed<TService, TImpl, TDeps...>(ServiceLifetime::Singleton));
    }

    template<typename TService, typename TFactory>
        requires std::invocable<TFactory &, ServiceProvider &>
    ServiceCollection &replaceSingleton(TFactory factory)
    {
        return replace(fromFactory<TService>(ServiceLifetime::Singleton, std::move(factory)));
    }

    template<typename TService, typename TImpl>
        requires std::convertible_to<TImpl *, TService *>
    ServiceCollection &replaceSingleton(std::shared_ptr<TImpl> instance)
    {
        return replace(fromInstance<TService>(std::move(instance)));
    }

    template<typename TService, typename TImpl = TService, typename... TDeps>
    ServiceCollection &replaceTransient()
    {
        return replace(constructed<TService, TImpl, TDeps...>(ServiceLifetime::Transient));
    }

    template<typename TService, typename TFactory>
        requires std::invocable<TFactory &, ServiceProvider &>
    ServiceCollection &replaceTransient(TFactory factory)
    {
        return replace(fromFactory<TService>(ServiceLifetime::Transient, std::move(factory)));
    }

    ServiceCollection &add(ServiceDescriptor descriptor);
    ServiceCollection &replace(ServiceDescriptor descriptor);

    [[nodiscard]] qsizetype size() const { return static_cast<qsizetype>(m_descriptors.size()); }
    // Raises std::out_of_range for a bad index; the -1 of indexOf() becomes a huge unsigned value
    // and is caught as well.
    [[nodiscard]] const ServiceDescriptor &at(qsizetype index) const { return m_descriptors.at(index); }
    // Position of the first registration of the type, -1 without one.
    [[nodiscard]] qsizetype indexOf(std::type_index serviceType) const;
    template<typename TService>
    [[nodiscard]] qsizetype indexOf() const
    {
        return indexOf(std::type_index(typeid(TService)));
    }
    // Compares the registered service type exactly: with PlatformService registered as
    // StubPlatformService, asking for StubPlatformService gives false.
    template<typename TService>
    [[nodiscard]] bool contains() const
    {
        return indexOf<TService>() >= 0;
    }

    [[nodiscard]] std::unique_ptr<ServiceProvider> build() const;

private:
    // The if constexpr drops the call for classes that are not QObjects, whose pointers
    // adoptSingleton() need not accept. Transients are left out, since their lifetime belongs to
    // whoever resolved them.
    template<typename TImpl>
    static void adopt(ServiceLifetime lifetime, ServiceProvider &provider, TImpl *object)
    {
        if constexpr (std::is_base_of_v<QObject, TImpl>) {
            if (lifetime == ServiceLifetime::Singleton)
                provider.adoptSingleton(object);
        }
    }

    template<typename TService, typename TImpl, typename... TDeps>
    static ServiceDescriptor constructed(ServiceLifetime lifetime)
    {
        static_assert(std::is_convertible_v<TImpl *, TService *>, "the implementation must derive from the service");
        static_assert(std::is_constructible_v<TImpl, std::shared_ptr<TDeps>...>,
                      "the implementation needs a constructor taking std::shared_ptr of each dependency, in order");
        ServiceFactory factory = [lifetime](ServiceProvider &provider) -> std::shared_ptr<void> {
            // A braced list resolves the dependencies strictly left to right, in constructor order.
            std::tuple<std::shared_ptr<TDeps>...> dependencies{provider.resolve<TDeps>()...};
            // Moving the tuple's pointers into the constructor leaves no extra references behind
            // in this factory.
            std::shared_ptr<TImpl> instance = std::apply(
                [](auto &&...deps) { return std::make_shared<TImpl>(std::move(deps)...); }, std::move(dependencies));
            adopt(lifetime, provider, instance.get());
            // Converted to the service type before the type is erased, so the void pointer holds
            // the address of the TService part. With multiple inheritance that can differ from the
            // TImpl address, and a cast back to TService would otherwise go wrong. The object is
            // still destroyed as a TImpl.
            return std::shared_ptr<TService>(std::move(instance));
        };
        return ServiceDescriptor{typeid(TService), typeid(TImpl), lifetime, std::move(factory), nullptr};
    }

    template<typename TService, typename TFactory>
    static ServiceDescriptor fromFactory(ServiceLifetime lifetime, TFactory factory)
    {
        using Result = std::invoke_result_t<TFactory &, ServiceProvider &>;
        static_assert(Detail::IsSharedPtr<Result>::value, "a factory returns a std::shared_ptr");
        using TImpl = typename Result::element_type;
        static_assert(std::is_convertible_v<TImpl *, TService *>, "the factory's object must derive from the service");
        // Marked mutable because the factory is called as a non-const object and may change its
        // own captured state.
        ServiceFactory erased = [lifetime, factory = std::move(factory)](ServiceProvider &provider) mutable
            -> std::shared_ptr<void> {
            std::shared_ptr<TImpl> instance = factory(provider);
            adopt(lifetime, provider, instance.get());
            return std::shared_ptr<TService>(std::move(instance));
        };
        // Records the pointee type the factory declares: one returning shared_ptr<PlatformService>
        // is listed as PlatformService, whatever class it really makes.
        return ServiceDescriptor{typeid(TService), typeid(TImpl), lifetime, std::move(erased), nullptr};
    }

    template<typename TService, typename TImpl>
    static ServiceDescriptor fromInstance(std::shared_ptr<TImpl> instance)
    {
        std::shared_ptr<TService> service = std::move(instance);
        // For a polymorphic service this gives the object's runtime class. Dereferencing null
        // inside typeid would raise std::bad_typeid, so a null instance falls back to the declared
        // type and is refused later by add() or replace().
        const std::type_index implementation = service ? std::type_index(typeid(*service)) : std::type_index(typeid(TImpl));
        return ServiceDescriptor{typeid(TService), implementation, ServiceLifetime::Singleton, {}, std::move(service)};
    }

    // Order matters: indexOf() reports the first match, and replace() keeps that position.
    std::vector<ServiceDescriptor> m_descriptors;
};

} // namespace Tavrel::Shared::Services
