#pragma once

#include <QMutex>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <concepts>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Tavrel::Shared::Messages {

// A typed message bus. A recipient registers a handler per message type; send() calls, on the sender's thread and
// before it returns, the handler of every recipient registered for exactly that type, in the order they
// registered. Recipients are held weakly: a QObject through a QPointer, any other object through a weak_ptr, so a
// destroyed recipient is never called and its registrations are dropped. The handler gets the recipient as its
// first argument and should capture nothing that keeps the recipient alive.
//
// Thread-safe: any thread may register, unregister and send. A recipient that lives on another thread than the
// sender moves its work to its own thread itself. Handlers run outside the bus's lock, so they may register,
// unregister and send; a recipient unregistered while a message is being delivered gets no further call.
//
// A QObject recipient destroyed on another thread while a message is delivered to it can still be reached during
// its derived destructors; such a recipient unregisters in its destructor.
class Messenger
{
public:
    Messenger();
    ~Messenger();
    Messenger(const Messenger &) = delete;
    Messenger &operator=(const Messenger &) = delete;

    // The bus every part of the program shares.
    [[nodiscard]] static Messenger &defaultInstance();

    // Registers (or replaces) the handler of `recipient` for TMessage.
    template<typename TMessage, typename TRecipient, typename Handler>
        requires std::derived_from<TRecipient, QObject> && std::invocable<Handler &, TRecipient &, const TMessage &>
    void registerRecipient(TRecipient *recipient, Handler handler)
    {
        if (!recipient)
            return;
        QPointer<TRecipient> weak(recipient);
        Deliver deliver = [weak, handler = std::move(handler)](const void *message) mutable {
            TRecipient *target = weak.data();
            if (!target)
                return false;
            std::invoke(handler, *target, *static_cast<const TMessage *>(message));
            return true;
        };
        add(std::type_index(typeid(TMessage)), recipient, std::move(deliver));
        watch(recipient);
    }

    template<typename TMessage, typename TRecipient, typename Handler>
        requires std::invocable<Handler &, TRecipient &, const TMessage &>
    void registerRecipient(const std::shared_ptr<TRecipient> &recipient, Handler handler)
    {
        if (!recipient)
            return;
        std::weak_ptr<TRecipient> weak(recipient);
        Deliver deliver = [weak, handler = std::move(handler)](const void *message) mutable {
            // Held for the call, so the recipient cannot go away under its own handler.
            const std::shared_ptr<TRecipient> target = weak.lock();
            if (!target)
                return false;
            std::invoke(handler, *target, *static_cast<const TMessage *>(message));
            return true;
        };
        add(std::type_index(typeid(TMessage)), recipient.get(), std::move(deliver));
    }

    template<typename TMessage>
    void unregister(const void *recipient)
    {
        remove(std::type_index(typeid(TMessage)), recipient);
    }
    // Every registration of the recipient, whatever the message type.
    void unregisterAll(const void *recipient);

    template<typename TMessage>
    [[nodiscard]] bool isRegistered(const void *recipient) const
    {
        return contains(std::type_index(typeid(TMessage)), recipient);
    }

    template<typename TMessage>
    void send(const TMessage &message)
    {
        deliverAll(std::type_index(typeid(TMessage)), &message);
    }

    // Like send(), but when nobody is registered for the type, the message is kept (the newest few) and handed to
    // the first recipient that registers for it: warnings raised while the program starts (a damaged file moved
    // aside) come before the page that shows them exists.
    template<typename TMessage>
    void sendOrKeep(const TMessage &message)
    {
        auto kept = std::make_shared<const TMessage>(message);
        if (!keepIfUnheard(std::type_index(typeid(TMessage)), kept))
            deliverAll(std::type_index(typeid(TMessage)), kept.get());
    }

    // Live registrations for the type (dead recipients are counted until the next send drops them).
    template<typename TMessage>
    [[nodiscard]] int registrationCount() const
    {
        return count(std::type_index(typeid(TMessage)));
    }

private:
    // Calls the handler; false when the recipient has gone.
    using Deliver = std::function<bool(const void *message)>;

    struct Registration
    {
        const void *recipient = nullptr; // identity only, never dereferenced
        Deliver deliver;
        std::atomic<bool> active{true};
    };
    using RegistrationList = std::vector<std::shared_ptr<Registration>>;

    void add(std::type_index type, const void *recipient, Deliver deliver);
    void remove(std::type_index type, const void *recipient);
    [[nodiscard]] bool contains(std::type_index type, const void *recipient) const;
    [[nodiscard]] int count(std::type_index type) const;
    void deliverAll(std::type_index type, const void *message);
    // Keeps the message when the type has no registration; false when it should be delivered now.
    bool keepIfUnheard(std::type_index type, std::shared_ptr<const void> message);
    // Drops a QObject's registrations when it is destroyed, so that a new object at the same address starts clean.
    void watch(QObject *recipient);

    mutable QMutex m_mutex;
    std::unordered_map<std::type_index, RegistrationList> m_registrations;
    std::vector<const QObject *> m_watched;
    std::unordered_map<std::type_index, std::vector<std::shared_ptr<const void>>> m_kept;
    // Context of the destroyed() connections: they end with the bus.
    std::unique_ptr<QObject> m_context;
};

} // namespace Tavrel::Shared::Messages
