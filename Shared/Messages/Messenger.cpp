/*
 * Keeps a list of registrations per message type and delivers messages by walking a copy of that
 * list outside the lock. A registration is shared between the list and such copies, so clearing
 * its active flag also stops deliveries that are already under way. Messages that met no listener
 * wait in a second map until a registration for their type takes them. One mutex guards both maps
 * and the list of watched objects, and is released before handlers run.
 */
#include "Shared/Messages/Messenger.h"

#include <QMutexLocker>

#include <algorithm>

namespace Tavrel::Shared::Messages {

Messenger::Messenger()
    : m_context(std::make_unique<QObject>())
{
}

// m_context is declared last and so destroyed first, which cuts the destroyed() connections while
// the mutex and the maps they use still exist.
Messenger::~Messenger() = default;

Messenger &Messenger::defaultInstance()
{
    // Created on the first call; the language makes this initialization safe when several threads
    // arrive at once.
    static Messenger instance;
    return instance;
}

void Messenger::add(std::type_index type, const void *recipient, Deliver deliver)
{
    auto registration = std::make_shared<Registration>();
    registration->recipient = recipient;
    registration->deliver = std::move(deliver);

    std::vector<std::shared_ptr<const void>> kept;
    {
        QMutexLocker lock(&m_mutex);
        RegistrationList &list = m_registrations[type];
        const auto existing = std::find_if(list.begin(), list.end(), [recipient](const auto &r) {
            return r->recipient == recipient;
        });
        // The replacement takes the old place, so the delivery order stays the same. The old
        // registration is switched off because a running delivery may still hold it in its
        // snapshot.
        if (existing != list.end()) {
            (*existing)->active = false;
            *existing = registration;
        } else {
            list.push_back(registration);
        }
        // Taken out under the lock, so that just one registration receives the waiting messages.
        if (const auto found = m_kept.find(type); found != m_kept.end()) {
            kept = std::move(found->second);
            m_kept.erase(found);
        }
    }
    // Runs unlocked, oldest message first: the mutex is not recursive, and a handler that calls
    // back into the bus would deadlock.
    for (const std::shared_ptr<const void> &message : kept)
        registration->deliver(message.get());
}

bool Messenger::keepIfUnheard(std::type_index type, std::shared_ptr<const void> message)
{
    // Enough for every start-up warning there is; an endless stream of them would only repeat itself.
    constexpr std::size_t keepAtMost = 8;
    // The check and the storing share one lock. Otherwise a recipient could register in between,
    // and the message would wait although someone now listens.
    QMutexLocker lock(&m_mutex);
    const auto found = m_registrations.find(type);
    // Finding the type is not enough, since remove() can leave an empty list behind.
    const bool heard = found != m_registrations.end()
                       && std::any_of(found->second.begin(), found->second.end(),
                                      [](const auto &r) { return r->active.load(); });
    if (heard)
        return false;
    std::vector<std::shared_ptr<const void>> &kept = m_kept[type];
    // The oldest makes room: after a ninth message, the second to the ninth are held.
    if (kept.size() == keepAtMost)
        kept.erase(kept.begin());
    kept.push_back(std::move(message));
    return true;
}

void Messenger::remove(std::type_index type, const void *recipient)
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_registrations.find(type);
    if (found == m_registrations.end())
        return;
    std::erase_if(found->second, [recipient](const std::shared_ptr<Registration> &registration) {
        if (registration->recipient != recipient)
            return false;
        // Erasing affects only the list; the flag is what reaches a snapshot that deliverAll() is
        // walking.
        registration->active = false;
        return true;
    });
}

void Messenger::unregisterAll(const void *recipient)
{
    QMutexLocker lock(&m_mutex);
    for (auto &[type, list] : m_registrations) {
        std::erase_if(list, [recipient](const std::shared_ptr<Registration> &registration) {
            if (registration->recipient != recipient)
                return false;
            registration->active = false;
            return true;
        });
    }
    // Lets watch() connect again if an object at this address registers later. The pointer is only
    // compared.
    std::erase(m_watched, static_cast<const QObject *>(recipient));
}

bool Messenger::contains(std::type_index type, const void *recipient) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_registrations.find(type);
    if (found == m_registrations.end())
        return false;
    return std::any_of(found->second.begin(), found->second.end(),
                       [recipient](const std::shared_ptr<Registration> &r) { return r->recipient == recipient; });
}

int Messenger::count(std::type_index type) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_registrations.find(type);
    return found == m_registrations.end() ? 0 : int(found->second.size());
}

void Messenger::deliverAll(std::type_index type, const void *message)
{
    RegistrationList snapshot;
    {
        QMutexLocker lock(&m_mutex);
        const auto found = m_registrations.find(type);
        if (found == m_registrations.end())
            return;
        // Copies the shared pointers, so handlers may change the list during the loop and the
        // registrations stay alive until this call ends.
        snapshot = found->second;
    }

    std::vector<const Registration *> gone;
    for (const std::shared_ptr<Registration> &registration : snapshot) {
        // Read just before each call, because an earlier handler may have unregistered this
        // recipient.
        if (!registration->active)
            continue;
        if (!registration->deliver(message))
            gone.push_back(registration.get());
    }
    if (gone.empty())
        return;

    QMutexLocker lock(&m_mutex);
    // Looked up afresh, as the map may have changed while the lock was free.
    const auto found = m_registrations.find(type);
    if (found == m_registrations.end())
        return;
    // Compares registrations, not recipients, so a new registration made meanwhile for the same
    // address is kept.
    std::erase_if(found->second, [&gone](const std::shared_ptr<Registration> &registration) {
        return std::find(gone.begin(), gone.end(), registration.get()) != gone.end();
    });
}

void Messenger::watch(QObject *recipient)
{
    {
        QMutexLocker lock(&m_mutex);
        // Keeps repeated registrations, for example for several message types, from adding a
        // connection each time.
        if (std::find(m_watched.begin(), m_watched.end(), recipient) != m_watched.end())
            return;
        m_watched.push_back(recipient);
    }
    // Direct: destroyed() comes from the recipient's own thread, and the bus's context may live on another one.
    QObject::connect(
        recipient, &QObject::destroyed, m_context.get(), [this, recipient] { unregisterAll(recipient); },
        Qt::DirectConnection);
}

} // namespace Tavrel::Shared::Messages
