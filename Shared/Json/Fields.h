/*
 * Binds a record's C++ members to JSON names at compile time and puts each behind the type-erased
 * FieldAccess, so the loops of FieldTable need not be templates. field(), property() and base()
 * make descriptors, and the Fields<T> constructor turns them into table entries in the order
 * given. A read runs from readObject() through the table to an entry's read() or, for plain
 * members, to its target(); a write ends in an entry's write(). Both rely on Codec<M> unless a
 * converter was named. Codec.h is included last because the templates need Codec<M> complete only
 * once they are instantiated.
 */
#pragma once

#include "Shared/Json/Error.h"
#include "Shared/Json/FieldTable.h"
#include "Shared/Json/JsonFwd.h"
#include "Shared/Json/Value.h"
#include "Shared/Json/Writer.h"

#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>

namespace Tavrel::Shared::Json {

// A member converter reads one JSON value into a member of exactly its type, and writes one token back:
//     static bool read(const Json::Value &, M &, Json::Error &);   // false after error.fail(...)
//     static void write(Json::Writer &, const M &);                // may be deleted: the converter only reads
template<typename C, typename M>
concept ReadsMember = requires(const Value &value, M &member, Error &error) {
    { C::read(value, member, error) } -> std::same_as<bool>;
};
// A deleted write() fails this requirement instead of breaking the build, which is how a converter
// that only reads is recognised.
template<typename C, typename M>
concept WritesMember = requires(Writer &writer, const M &member) { C::write(writer, member); };

namespace Detail {

// Marks a member without a converter: it goes through Codec<M>, and only such a member can report
// a kind other than Other.
struct NoConverter
{
};

// Reached only with an empty list, as the specialization below takes one option or more; it ends
// the recursion.
template<typename... Options>
struct ConverterOf
{
    using type = NoConverter;
};
// Skips Omit and takes the first other type, so the options may come in either order: both <Omit,
// C> and <C, Omit> give C.
template<typename First, typename... Rest>
struct ConverterOf<First, Rest...>
{
    using type = std::conditional_t<std::is_same_v<First, Omit>, typename ConverterOf<Rest...>::type, First>;
    // For <C, D> the rest yields D rather than NoConverter, and the build stops here instead of
    // dropping D silently.
    static_assert(std::is_same_v<First, Omit> || std::is_same_v<typename ConverterOf<Rest...>::type, NoConverter>,
                  "a member takes at most one converter");
};

// Picks the Omit out of the options by type and ignores converters. Without one the result is
// Never; with several the last wins.
template<typename... Options>
constexpr Omit omitOf(Options... options)
{
    Omit omit = Omit::Never;
    (
        [&](auto option) {
            if constexpr (std::is_same_v<decltype(option), Omit>)
                omit = option;
        }(options),
        ...);
    return omit;
}

// A converter replaces the codec altogether, so it must cope with every kind of value the input
// may hold, null included.
template<typename M, typename Converter>
bool readMember(const Value &value, M &member, Error &error)
{
    if constexpr (std::is_same_v<Converter, NoConverter>)
        return Codec<M>::read(value, member, error);
    else
        return Converter::read(value, member, error);
}

template<typename M, typename Converter>
void writeMember(Writer &writer, const M &member)
{
    // The last branch has to exist because write() is virtual and is compiled for read-only
    // converters too. The table checks `writable` beforehand and does not get this far.
    if constexpr (std::is_same_v<Converter, NoConverter>)
        Codec<M>::write(writer, member);
    else if constexpr (WritesMember<Converter, M>)
        Converter::write(writer, member);
    else
        writer.fail(QStringLiteral("a member's converter only reads"));
}

template<typename M, typename Converter>
bool memberIsNull(const M &member)
{
    // Even a member with a converter falls back to the codec's idea of null, unless the converter
    // brings an isNull() of its own.
    if constexpr (requires { Converter::isNull(member); })
        return Converter::isNull(member);
    else
        return Codec<M>::isNull(member);
}

// The void pointers must point at a T exactly: casting back from void adjusts nothing, so a
// derived record has to come through BaseField.
template<typename T, typename M, typename Converter>
class MemberField final : public FieldAccess
{
public:
    explicit MemberField(M T::*member)
        : m_member(member)
    {
    }

    bool read(void *record, const Value &value, Error &error) const override
    {
        return readMember<M, Converter>(value, static_cast<T *>(record)->*m_member, error);
    }

    void write(const void *record, Writer &writer) const override
    {
        writeMember<M, Converter>(writer, static_cast<const T *>(record)->*m_member);
    }

    bool isNull(const void *record) const override
    {
        return memberIsNull<M, Converter>(static_cast<const T *>(record)->*m_member);
    }

    Kind kind() const override
    {
        // A converter forces Other; otherwise the table would read a QString, say, straight from
        // the parser's element and bypass it. The types must match exactly, so an enum or an
        // unsigned integer is Other as well.
        if constexpr (!std::is_same_v<Converter, NoConverter>)
            return Kind::Other;
        else if constexpr (std::is_same_v<M, QString>)
            return Kind::String;
        else if constexpr (std::is_same_v<M, qint32>)
            return Kind::Int32;
        else if constexpr (std::is_same_v<M, qint64>)
            return Kind::Int64;
        else if constexpr (std::is_same_v<M, bool>)
            return Kind::Bool;
        else if constexpr (std::is_same_v<M, double>)
            return Kind::Double;
        else
            return Kind::Other;
    }

    // The table subtracts the record's address from this once and reuses the distance for later
    // records, so it has to be the same for every T.
    void *target(void *record) const override { return &(static_cast<T *>(record)->*m_member); }

private:
    M T::*m_member;
};

// Leaves kind() at Other, so the table cannot store into the record directly and each read goes
// through the setter.
template<typename T, typename M, typename Getter, typename Setter, typename Converter>
class PropertyField final : public FieldAccess
{
public:
    PropertyField(Getter getter, Setter setter)
        : m_getter(getter)
        , m_setter(setter)
    {
    }

    bool read(void *record, const Value &value, Error &error) const override
    {
        // Read into a local first: when the value does not fit, the setter is not called and the
        // property keeps what it had. M must be default constructible.
        M member{};
        if (!readMember<M, Converter>(value, member, error))
            return false;
        (static_cast<T *>(record)->*m_setter)(std::move(member));
        return true;
    }

    void write(const void *record, Writer &writer) const override
    {
        writeMember<M, Converter>(writer, (static_cast<const T *>(record)->*m_getter)());
    }

    bool isNull(const void *record) const override
    {
        return memberIsNull<M, Converter>((static_cast<const T *>(record)->*m_getter)());
    }

private:
    Getter m_getter;
    Setter m_setter;
};

// A member that a base record declared, reached through the derived record.
template<typename Derived, typename Base>
class BaseField final : public FieldAccess
{
public:
    explicit BaseField(std::shared_ptr<const FieldAccess> inner)
        : m_inner(std::move(inner))
    {
    }

    bool read(void *record, const Value &value, Error &error) const override
    {
        // Two steps, since the table passes the address of a Derived: the first cast restores that
        // type, the second moves to the Base inside it. With Base 16 bytes into Derived, the inner
        // accessor gets record + 16.
        return m_inner->read(static_cast<Base *>(static_cast<Derived *>(record)), value, error);
    }

    void write(const void *record, Writer &writer) const override
    {
        m_inner->write(static_cast<const Base *>(static_cast<const Derived *>(record)), writer);
    }

    bool isNull(const void *record) const override
    {
        return m_inner->isNull(static_cast<const Base *>(static_cast<const Derived *>(record)));
    }

    // Passed on so that inherited plain members are read directly too.
    Kind kind() const override { return m_inner->kind(); }

    void *target(void *record) const override
    {
        // The distance the table computes from this includes the shift to Base: a member 8 bytes
        // into a Base that lies at 16 is found at 24.
        return m_inner->target(static_cast<Base *>(static_cast<Derived *>(record)));
    }

private:
    std::shared_ptr<const FieldAccess> m_inner;
};

} // namespace Detail

// One declared member, as made by field() or property().
template<typename T>
struct Field
{
    // Not owned; it has to last until addEntry() copies it.
    const char *name;
    std::shared_ptr<const FieldAccess> access;
    Omit omit;
    bool writable;
};

// The members of a base record, appended where it stands in the list (after the record's own).
template<typename Base>
struct BaseMembers
{
};

// A data member under its JSON name, optionally with a member converter and an omission rule:
//     Json::field("isnew", &Archive::isnew, Converters::ArchiveNewConverter{})
template<typename T, typename M, typename... Options>
Field<T> field(const char *name, M T::*member, Options... options)
{
    // `M T::*` also matches a member function, with M deduced as a function type, hence the check.
    static_assert(!std::is_function_v<M>, "field() takes a data member; use property() for accessors");
    using Converter = typename Detail::ConverterOf<Options...>::type;
    static_assert(std::is_same_v<Converter, Detail::NoConverter> || ReadsMember<Converter, M>,
                  "the converter does not read this member's type");
    constexpr bool writable = std::is_same_v<Converter, Detail::NoConverter> || WritesMember<Converter, M>;
    return {name, std::make_shared<Detail::MemberField<T, M, Converter>>(member), Detail::omitOf(options...), writable};
}

// A member reached through a getter and a setter (for records whose setters must run, such as QObjects).
template<typename T, typename Getter, typename Setter, typename... Options>
Field<T> property(const char *name, Getter (T::*getter)() const, void (T::*setter)(Setter), Options... options)
{
    using M = std::remove_cvref_t<Getter>;
    // References and const are stripped first, so a getter returning `const QString &` goes with a
    // setter taking `QString`.
    static_assert(std::is_same_v<std::remove_cvref_t<Setter>, M>, "getter and setter disagree on the type");
    using Converter = typename Detail::ConverterOf<Options...>::type;
    static_assert(std::is_same_v<Converter, Detail::NoConverter> || ReadsMember<Converter, M>,
                  "the converter does not read this member's type");
    constexpr bool writable = std::is_same_v<Converter, Detail::NoConverter> || WritesMember<Converter, M>;
    using Access = Detail::PropertyField<T, M, decltype(getter), decltype(setter), Converter>;
    return {name, std::make_shared<Access>(getter, setter), Detail::omitOf(options...), writable};
}

// Carries nothing but the type; the base's table is fetched when the derived one is built.
template<typename Base>
BaseMembers<Base> base()
{
    return {};
}

// A record's field table: its JSON members in declared order. A record declares it once,
//     const Json::Fields<MinionJob> &MinionJob::jsonFields()
//     {
//         static const Json::Fields<MinionJob> fields{
//             Json::field("job", &MinionJob::job),
//             Json::base<GenericApiResult>()};
//         return fields;
//     }
// and from then on can be read and written, alone and inside lists, maps and other records. A record with a
// member function onDeserialized() has it called after each read of the record.
template<typename T>
class Fields : public FieldTable
{
public:
    // The fold runs left to right, which fixes the order of writing and, for names that differ
    // only in case, makes the first one listed the one that is read.
    template<typename... Items>
    explicit Fields(Items &&...items)
    {
        (add(std::forward<Items>(items)), ...);
    }

    // Members missing from the input keep their values. After a failure the record may be partly
    // filled, as members read before the bad one stay assigned.
    [[nodiscard]] bool readObject(T &record, const Value &value, Error &error) const
    {
        if (!value.isObject())
            return error.fail(QStringLiteral("expected an object, got %1").arg(value.kindName()));
        if (!readMembers(&record, value, error))
            return false;
        // Runs after the inherited members are in as well, because they are entries of this same
        // table, and not at all after a failed read.
        if constexpr (requires(T &t) { t.onDeserialized(); })
            record.onDeserialized();
        return true;
    }

    void writeObject(const T &record, Writer &writer) const
    {
        writer.beginObject();
        FieldTable::writeMembers(&record, writer);
        writer.endObject();
    }

    // Hides the void pointer version, so the address handed to the table is sure to be that of a
    // T.
    void writeMembers(const T &record, Writer &writer) const { FieldTable::writeMembers(&record, writer); }

private:
    // U is the class that declared the member, even if it was named through T: `&Derived::id` with
    // `id` from Base has type `M Base::*`, so U is Base and the accessor needs wrapping.
    template<typename U>
    void add(Field<U> declared)
    {
        static_assert(std::is_base_of_v<U, T>, "the member belongs to another record");
        if constexpr (std::is_same_v<U, T>)
            addEntry(declared.name, std::move(declared.access), declared.omit, declared.writable);
        else
            addEntry(declared.name, std::make_shared<Detail::BaseField<T, U>>(std::move(declared.access)), declared.omit,
                     declared.writable);
    }

    template<typename Base>
    void add(BaseMembers<Base>)
    {
        // Naming T itself would call T::jsonFields() while its static table is still being
        // constructed.
        static_assert(std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>, "base<>() names a base record");
        // Accessors are shared with the base's table, not copied. Entries the base took from its
        // own base are wrapped already and get one more layer here, one per level.
        for (const Entry &entry : Base::jsonFields().entries()) {
            addEntry(entry.name.constData(), std::make_shared<Detail::BaseField<T, Base>>(entry.access), entry.omit,
                     entry.writable);
        }
    }
};

} // namespace Tavrel::Shared::Json

#include "Shared/Json/Codec.h"
