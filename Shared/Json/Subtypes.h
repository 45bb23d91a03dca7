#pragma once

#include "Shared/Json/Error.h"
#include "Shared/Json/JsonFwd.h"
#include "Shared/Json/Value.h"
#include "Shared/Json/Writer.h"

#include <memory>
#include <optional>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace Tavrel::Shared::Json {

template<typename Derived>
struct Subtype
{
    int id;
};

// A derived record and the number that stands for it in the discriminator member.
template<typename Derived>
Subtype<Derived> subtype(int id)
{
    return {id};
}

// The derived records of a polymorphic base, for std::shared_ptr<Base> values. The base declares
//     static const Json::Subtypes<TabState> &jsonSubtypes();
// beside its field table. Writing puts the discriminator member first, with the number of the value's exact
// type; a plain Base is written without one. Reading finds the discriminator wherever it stands in the object;
// without one the value is a plain Base, and an unknown number, a non-integer or a repeated discriminator fail
// the read.
template<typename Base>
class Subtypes
{
public:
    template<typename... Derived>
    explicit Subtypes(const char *discriminator, Subtype<Derived>... subtypes)
        : m_name(discriminator)
        , m_encoded(Writer::encodeName(discriminator))
    {
        static_assert(std::has_virtual_destructor_v<Base>, "a polymorphic base needs a virtual destructor");
        (add<Derived>(subtypes.id), ...);
    }

    [[nodiscard]] bool read(const Value &value, std::shared_ptr<Base> &out, Error &error) const
    {
        if (value.isNull()) {
            out.reset();
            return true;
        }
        if (!value.isObject())
            return error.fail(QStringLiteral("expected an object, got %1").arg(value.kindName()));
        std::optional<qint64> id;
        for (const Member member : value.members()) {
            if (member.key != QByteArrayView(m_name))
                continue;
            if (id) {
                error.fail(QStringLiteral("the type discriminator is given twice"));
                error.addMember(member.key);
                return false;
            }
            if (member.value.type() != Value::Type::Integer) {
                error.fail(QStringLiteral("expected an integer type discriminator, got %1").arg(member.value.kindName()));
                error.addMember(member.key);
                return false;
            }
            id = member.value.toInt64();
        }
        if (!id) {
            auto plain = std::make_shared<Base>();
            if (!Base::jsonFields().readObject(*plain, value, error))
                return false;
            out = std::move(plain);
            return true;
        }
        for (const Entry &entry : m_entries) {
            if (entry.id != *id)
                continue;
            std::shared_ptr<Base> derived = entry.create();
            if (!entry.read(*derived, value, error))
                return false;
            out = std::move(derived);
            return true;
        }
        error.fail(QStringLiteral("unknown type discriminator %1").arg(*id));
        error.addMember(QByteArrayView(m_name));
        return false;
    }

    void write(Writer &writer, const Base &value) const
    {
        if (typeid(value) == typeid(Base)) {
            Base::jsonFields().writeObject(value, writer);
            return;
        }
        for (const Entry &entry : m_entries) {
            if (*entry.type != typeid(value))
                continue;
            writer.beginObject();
            writer.name(m_encoded);
            writer.writeInt(entry.id);
            entry.writeMembers(value, writer);
            writer.endObject();
            return;
        }
        writer.fail(QStringLiteral("a value of a type without discriminator cannot be written as its base"));
    }

private:
    struct Entry
    {
        int id;
        const std::type_info *type;
        std::shared_ptr<Base> (*create)();
        bool (*read)(Base &, const Value &, Error &);
        void (*writeMembers)(const Base &, Writer &);
    };

    template<typename Derived>
    void add(int id)
    {
        static_assert(std::is_base_of_v<Base, Derived> && !std::is_same_v<Base, Derived>,
                      "a subtype derives from the base");
        m_entries.push_back(Entry{
            id,
            &typeid(Derived),
            []() -> std::shared_ptr<Base> { return std::make_shared<Derived>(); },
            [](Base &record, const Value &value, Error &error) {
                return Derived::jsonFields().readObject(static_cast<Derived &>(record), value, error);
            },
            [](const Base &record, Writer &writer) {
                Derived::jsonFields().writeMembers(static_cast<const Derived &>(record), writer);
            },
        });
    }

    const char *m_name;
    QByteArray m_encoded;
    std::vector<Entry> m_entries;
};

} // namespace Tavrel::Shared::Json
