#pragma once

#include "Shared/Extensions/TypeNames.h"
#include "Shared/Extensions/VariantExtensions.h"
#include "Shared/Services/Constructor.h"
#include "Shared/Services/DuplicateKeyError.h"
#include "Shared/Services/InvalidCastError.h"
#include "Shared/Services/KeyNotFoundError.h"
#include "Shared/Services/MissingMemberError.h"

#include <QMetaEnum>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Tavrel::Shared::Services {

namespace Detail {

template<typename T>
struct IsConstructor : std::false_type {};
template<typename... Args>
struct IsConstructor<Constructor<Args...>> : std::true_type {};

template<typename Kind>
QString kindName(Kind kind)
{
    const QMetaEnum meta = QMetaEnum::fromType<Kind>();
    const char *key = meta.valueToKey(static_cast<int>(kind));
    const QString enumName = QString::fromLatin1(meta.enumName());
    return key ? QStringLiteral("%1::%2").arg(enumName, QString::fromLatin1(key))
               : QStringLiteral("%1(%2)").arg(enumName).arg(static_cast<int>(kind));
}

// Builds T from the argument list when the list fits the constructor Args... in number and types; null
// (without building anything) when it does not.
template<typename Base, typename T, typename... Args>
std::shared_ptr<Base> constructFrom(const QVariantList &arguments)
{
    if (arguments.size() != static_cast<qsizetype>(sizeof...(Args)))
        return nullptr;
    return [&arguments]<std::size_t... I>(std::index_sequence<I...>) -> std::shared_ptr<Base> {
        std::tuple<std::optional<std::decay_t<Args>>...> values{
            Extensions::strictVariantValue<std::decay_t<Args>>(arguments.at(static_cast<qsizetype>(I)))...};
        if (!(std::get<I>(values).has_value() && ...))
            return nullptr;
        return std::make_shared<T>(std::move(*std::get<I>(values))...);
    }(std::index_sequence_for<Args...>{});
}

template<typename Base, typename T, typename... Args>
std::shared_ptr<Base> tryConstructor(const QVariantList &arguments, Constructor<Args...>)
{
    static_assert(std::is_constructible_v<T, Args...>, "the mapped class lacks a constructor of this signature");
    return constructFrom<Base, T, Args...>(arguments);
}

} // namespace Detail

// A map from a kind (a Q_ENUM_NS enumeration: a dialog, a page, a transition, a tab) to the class that implements
// it, as a factory that builds the class from an argument list. Mapping declares which constructors may be used:
//   map<ServerProfileDialog, bool>(Dialog::ServerProfile)
//   map<SearchResultsTab, Constructor<>, Constructor<QString>>(Tab::SearchResults)
// and creation picks the first declared constructor whose parameters the arguments match in number and types
// (Extensions::strictVariantValue decides what matches; an argument of type QVariant takes anything).
//
// A kind can be mapped once: a second mapping raises DuplicateKeyError and keeps the first. Creating an unmapped
// kind raises KeyNotFoundError, arguments that fit no declared constructor raise MissingMemberError, asking for
// a type the created class is not raises InvalidCastError. Safe to use from any thread.
template<typename Kind, typename Base>
class KindTypeMap
{
public:
    using Factory = std::function<std::shared_ptr<Base>(const QVariantList &)>;

    // What the map is called in messages ("dialog", "page").
    explicit KindTypeMap(QString what) : m_what(std::move(what)) {}

    template<typename T, typename... Signature>
    void map(Kind kind)
    {
        static_assert(std::is_base_of_v<Base, T>, "a mapped class must derive from the map's base");
        constexpr bool overloads = sizeof...(Signature) > 0 && (Detail::IsConstructor<Signature>::value && ...);
        static_assert(overloads || !(Detail::IsConstructor<Signature>::value || ...),
                      "list either the one constructor's parameter types or Constructor<...> signatures");
        if constexpr (overloads) {
            insert(kind, Extensions::typeName<T>(), [](const QVariantList &arguments) -> std::shared_ptr<Base> {
                std::shared_ptr<Base> made;
                ((made = made ? made : Detail::tryConstructor<Base, T>(arguments, Signature{})), ...);
                return made;
            });
        } else {
            insert(kind, Extensions::typeName<T>(), [](const QVariantList &arguments) -> std::shared_ptr<Base> {
                return Detail::tryConstructor<Base, T>(arguments, Constructor<Signature...>{});
            });
        }
    }

    // A factory that returns null when the arguments fit none of its constructors.
    void insert(Kind kind, QString className, Factory factory)
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_entries.find(kind);
        if (found != m_entries.end()) {
            throw DuplicateKeyError(QStringLiteral("The %1 %2 is already mapped to %3.")
                                        .arg(m_what, Detail::kindName(kind), found->second.className));
        }
        m_entries.emplace(kind, Entry{std::move(className), std::move(factory)});
    }

    // Forgets the kind's class, so that another can be mapped for it (a test's stand-in); nothing when unmapped.
    void unmap(Kind kind)
    {
        std::lock_guard lock(m_mutex);
        m_entries.erase(kind);
    }

    [[nodiscard]] bool contains(Kind kind) const
    {
        std::lock_guard lock(m_mutex);
        return m_entries.find(kind) != m_entries.end();
    }

    // The name of the class mapped for the kind; empty when none is.
    [[nodiscard]] QString className(Kind kind) const
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_entries.find(kind);
        return found == m_entries.end() ? QString() : found->second.className;
    }

    [[nodiscard]] std::shared_ptr<Base> create(Kind kind, const QVariantList &arguments = {}) const
    {
        Entry entry = find(kind);
        std::shared_ptr<Base> made = entry.factory(arguments);
        if (!made) {
            QStringList types;
            for (const QVariant &argument : arguments)
                types.append(Extensions::variantTypeName(argument));
            throw MissingMemberError(QStringLiteral("%1, mapped for the %2 %3, has no constructor taking (%4).")
                                         .arg(entry.className, m_what, Detail::kindName(kind),
                                              types.join(QStringLiteral(", "))));
        }
        return made;
    }

    template<typename T>
    [[nodiscard]] std::shared_ptr<T> create(Kind kind, const QVariantList &arguments = {}) const
    {
        std::shared_ptr<Base> made = create(kind, arguments);
        if constexpr (std::is_same_v<T, Base>) {
            return made;
        } else {
            std::shared_ptr<T> cast = std::dynamic_pointer_cast<T>(made);
            if (!cast) {
                throw InvalidCastError(QStringLiteral("%1, mapped for the %2 %3, is not a %4.")
                                           .arg(className(kind), m_what, Detail::kindName(kind),
                                                Extensions::typeName<T>()));
            }
            return cast;
        }
    }

private:
    struct Entry
    {
        QString className;
        Factory factory;
    };

    Entry find(Kind kind) const
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_entries.find(kind);
        if (found == m_entries.end())
            throw KeyNotFoundError(QStringLiteral("No %1 is mapped for %2.").arg(m_what, Detail::kindName(kind)));
        return found->second;
    }

    QString m_what;
    mutable std::mutex m_mutex;
    std::map<Kind, Entry> m_entries;
};

} // namespace Tavrel::Shared::Services
