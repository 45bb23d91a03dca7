#pragma once

#include "Shared/Json/AnyValue.h"
#include "Shared/Json/Error.h"
#include "Shared/Json/Fields.h"
#include "Shared/Json/JsonFwd.h"
#include "Shared/Json/Subtypes.h"
#include "Shared/Json/Value.h"
#include "Shared/Json/Writer.h"
#include "Shared/Models/Version.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <concepts>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>

namespace Tavrel::Shared::Json {

// A type is a record when it declares its own field table (a derived record must declare one too).
template<typename T>
concept Record = requires {
    { T::jsonFields() } -> std::same_as<const Fields<T> &>;
};

// A record whose derived records are told apart by a discriminator member (see Subtypes).
template<typename T>
concept PolymorphicRecord = Record<T> && requires {
    { T::jsonSubtypes() } -> std::same_as<const Subtypes<T> &>;
};

// Every Codec<T> has
//     static constexpr bool nullable;   // a JSON null is a valid form of T (it then holds no value)
//     static bool read(const Value &, T &, Error &);
//     static void write(Writer &, const T &);
//     static bool isNull(const T &);    // for Omit::WhenNull
//
// Numbers, booleans, enumerations, date-times and versions held by value refuse null; texts, lists, maps,
// nested records and any-values take null as their empty value; std::optional and std::shared_ptr take it as
// no value.

namespace Detail {
[[nodiscard]] bool readBool(const Value &value, bool &out, Error &error);
[[nodiscard]] bool readInt32(const Value &value, qint32 &out, Error &error);
[[nodiscard]] bool readInt64(const Value &value, qint64 &out, Error &error);
[[nodiscard]] bool readDouble(const Value &value, double &out, Error &error);
[[nodiscard]] bool readString(const Value &value, QString &out, Error &error);
[[nodiscard]] bool readDateTime(const Value &value, QDateTime &out, Error &error);
[[nodiscard]] bool readVersion(const Value &value, Models::Version &out, Error &error);
[[nodiscard]] bool readIntegerInRange(const Value &value, qint64 min, qint64 max, qint64 &out, Error &error);
void writeDateTime(Writer &writer, const QDateTime &value);
// For a number held in a JSON string: an optional sign and decimal digits (and, for the double, a fraction
// and an exponent), nothing around them.
[[nodiscard]] bool parseIntegerText(QByteArrayView text, qint64 &out);
[[nodiscard]] bool parseDoubleText(QByteArrayView text, double &out);
[[nodiscard]] QString expected(const char *what, const Value &value);

// Keys of JSON objects read into maps.
template<typename K>
struct MapKey;

template<>
struct MapKey<QString>
{
    static bool read(QByteArrayView utf8, QString &key, Error &)
    {
        key = fromUtf8(utf8);
        return true;
    }
    static QString text(const QString &key) { return key; }
};

template<>
struct MapKey<Models::Version>
{
    static bool read(QByteArrayView utf8, Models::Version &key, Error &error)
    {
        const auto version = Models::Version::parse(QString::fromUtf8(utf8));
        if (!version)
            return error.fail(QStringLiteral("the key \"%1\" is not a version number").arg(QString::fromUtf8(utf8)));
        key = *version;
        return true;
    }
    static QString text(const Models::Version &key) { return key.toString(); }
};

template<typename Map, typename K, typename V>
struct MapCodec
{
    static constexpr bool nullable = true;

    static bool read(const Value &value, Map &out, Error &error)
    {
        if (value.isNull()) {
            out = Map();
            return true;
        }
        if (!value.isObject())
            return error.fail(expected("an object", value));
        Map map;
        // A library index is a map of a hundred thousand records: it is sized once rather than grown, and each
        // value is read where it is kept rather than into a temporary that is then moved.
        if constexpr (requires { map.reserve(qsizetype()); }) {
            if (const qsizetype size = value.size(); size > 0)
                map.reserve(size);
        }
        for (const Member member : value.members()) {
            K key;
            if (!MapKey<K>::read(member.key, key, error)) {
                error.addMember(member.key);
                return false;
            }
            const auto before = map.size();
            V &item = map[std::move(key)];
            // A key given twice keeps the later value: its slot is read again from a fresh value.
            if (!readValue(member.value, item, map.size() != before, error)) {
                error.addMember(member.key);
                return false;
            }
        }
        out = std::move(map);
        return true;
    }

    static bool readValue(const Value &value, V &item, bool fresh, Error &error)
    {
        if constexpr (Record<V>) {
            if (fresh) {
                if (value.isNull())
                    return true;
                return V::jsonFields().readObject(item, value, error);
            }
        }
        return Codec<V>::read(value, item, error);
    }

    static void write(Writer &writer, const Map &map)
    {
        writer.beginObject();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if constexpr (requires { it.key(); }) {
                writer.key(MapKey<K>::text(it.key()));
                Codec<V>::write(writer, it.value());
            } else {
                writer.key(MapKey<K>::text(it->first));
                Codec<V>::write(writer, it->second);
            }
        }
        writer.endObject();
    }

    static bool isNull(const Map &) { return false; }
};

} // namespace Detail

template<>
struct Codec<bool>
{
    static constexpr bool nullable = false;
    static bool read(const Value &value, bool &out, Error &error) { return Detail::readBool(value, out, error); }
    static void write(Writer &writer, bool value) { writer.writeBool(value); }
    static bool isNull(bool) { return false; }
};

template<>
struct Codec<qint32>
{
    static constexpr bool nullable = false;
    static bool read(const Value &value, qint32 &out, Error &error) { return Detail::readInt32(value, out, error); }
    static void write(Writer &writer, qint32 value) { writer.writeInt(value); }
    static bool isNull(qint32) { return false; }
};

// qint64 is long long; std::int64_t is long on this platform. Both are 64-bit members.
template<typename T>
    requires(std::is_same_v<T, long> || std::is_same_v<T, long long>)
struct Codec<T>
{
    static_assert(sizeof(T) == 8);
    static constexpr bool nullable = false;
    static bool read(const Value &value, T &out, Error &error)
    {
        qint64 number = 0;
        if (!Detail::readInt64(value, number, error))
            return false;
        out = static_cast<T>(number);
        return true;
    }
    static void write(Writer &writer, T value) { writer.writeInt(static_cast<qint64>(value)); }
    static bool isNull(T) { return false; }
};

template<>
struct Codec<double>
{
    static constexpr bool nullable = false;
    static bool read(const Value &value, double &out, Error &error) { return Detail::readDouble(value, out, error); }
    static void write(Writer &writer, double value) { writer.writeDouble(value); }
    static bool isNull(double) { return false; }
};

// Null and empty stay apart: null reads as a null QString and a null QString is written as null.
template<>
struct Codec<QString>
{
    static constexpr bool nullable = true;
    static bool read(const Value &value, QString &out, Error &error) { return Detail::readString(value, out, error); }
    static void write(Writer &writer, const QString &value)
    {
        if (value.isNull())
            writer.writeNull();
        else
            writer.writeString(value);
    }
    static bool isNull(const QString &value) { return value.isNull(); }
};

// ISO 8601 text (see IsoDateTime); an invalid QDateTime is written as null and null reads as one.
template<>
struct Codec<QDateTime>
{
    static constexpr bool nullable = true;
    static bool read(const Value &value, QDateTime &out, Error &error)
    {
        return Detail::readDateTime(value, out, error);
    }
    static void write(Writer &writer, const QDateTime &value) { Detail::writeDateTime(writer, value); }
    static bool isNull(const QDateTime &value) { return !value.isValid(); }
};

// The strict dotted text of two to four numbers. Server texts with suffixes go through VersionConverter.
template<>
struct Codec<Models::Version>
{
    static constexpr bool nullable = false;
    static bool read(const Value &value, Models::Version &out, Error &error)
    {
        return Detail::readVersion(value, out, error);
    }
    static void write(Writer &writer, const Models::Version &value) { writer.writeString(value.toString()); }
    static bool isNull(const Models::Version &) { return false; }
};

template<>
struct Codec<AnyValue>
{
    static constexpr bool nullable = true;
    static bool read(const Value &value, AnyValue &out, Error &)
    {
        out = AnyValue(value);
        return true;
    }
    static void write(Writer &writer, const AnyValue &value)
    {
        if (value.isNull())
            writer.writeNull();
        else
            writer.writeJson(value.json());
    }
    static bool isNull(const AnyValue &value) { return value.isNull(); }
};

// Enumerations without a member converter travel as their integer value (EnumNameConverter writes names).
template<typename E>
    requires std::is_enum_v<E>
struct Codec<E>
{
    using Underlying = std::underlying_type_t<E>;
    static_assert(sizeof(Underlying) <= sizeof(qint64));
    static constexpr bool nullable = false;
    static bool read(const Value &value, E &out, Error &error)
    {
        qint64 number = 0;
        if (!Detail::readIntegerInRange(value, qint64(std::numeric_limits<Underlying>::min()),
                                        qint64(std::numeric_limits<Underlying>::max()), number, error))
            return false;
        out = static_cast<E>(number);
        return true;
    }
    static void write(Writer &writer, E value) { writer.writeInt(static_cast<qint64>(value)); }
    static bool isNull(E) { return false; }
};

template<typename T>
struct Codec<std::optional<T>>
{
    static constexpr bool nullable = true;
    static bool read(const Value &value, std::optional<T> &out, Error &error)
    {
        if (value.isNull()) {
            out.reset();
            return true;
        }
        T item{};
        if (!Codec<T>::read(value, item, error))
            return false;
        out = std::move(item);
        return true;
    }
    static void write(Writer &writer, const std::optional<T> &value)
    {
        if (value)
            Codec<T>::write(writer, *value);
        else
            writer.writeNull();
    }
    static bool isNull(const std::optional<T> &value) { return !value.has_value(); }
};

// A list is replaced as a whole by what the input holds; null gives an empty list.
template<typename T>
struct Codec<QList<T>>
{
    static constexpr bool nullable = true;
    static bool read(const Value &value, QList<T> &out, Error &error)
    {
        if (value.isNull()) {
            out = QList<T>();
            return true;
        }
        if (!value.isArray())
            return error.fail(Detail::expected("an array", value));
        QList<T> list;
        // Most lists of a large reply are empty (an archive's table of contents): they allocate nothing.
        if (const qsizetype size = value.size(); size > 0)
            list.reserve(size);
        qsizetype index = 0;
        for (const Value element : value.elements()) {
            T &item = list.emplace_back();
            if (!readElement(element, item, error)) {
                error.addIndex(index);
                return false;
            }
            ++index;
        }
        out = std::move(list);
        return true;
    }
    // A new element is already fresh: a record skips the reset that a member read does.
    static bool readElement(const Value &element, T &item, Error &error)
    {
        if constexpr (Record<T>) {
            if (element.isNull())
                return true;
            return T::jsonFields().readObject(item, element, error);
        } else {
            return Codec<T>::read(element, item, error);
        }
    }
    static void write(Writer &writer, const QList<T> &list)
    {
        writer.beginArray();
        for (const T &item : list)
            Codec<T>::write(writer, item);
        writer.endArray();
    }
    static bool isNull(const QList<T> &) { return false; }
};

// Maps keyed by text (keys unchanged) or by version number. QMap and std::map keep their keys sorted, so they
// are written in key order; a QHash is written in its own order.
template<typename K, typename V>
struct Codec<QMap<K, V>> : Detail::MapCodec<QMap<K, V>, K, V>
{
};
template<typename K, typename V>
struct Codec<std::map<K, V>> : Detail::MapCodec<std::map<K, V>, K, V>
{
};
template<typename K, typename V>
struct Codec<QHash<K, V>> : Detail::MapCodec<QHash<K, V>, K, V>
{
};

template<Record T>
struct Codec<T>
{
    static constexpr bool nullable = true;
    static bool read(const Value &value, T &out, Error &error)
    {
        // A record given (again) starts from a fresh one, as if newly constructed; null leaves a fresh one.
        if constexpr (std::is_move_assignable_v<T>)
            out = T();
        if (value.isNull())
            return true;
        return T::jsonFields().readObject(out, value, error);
    }
    static void write(Writer &writer, const T &value) { T::jsonFields().writeObject(value, writer); }
    static bool isNull(const T &) { return false; }
};

// An optional record, or with a polymorphic base one of its derived records.
template<typename T>
struct Codec<std::shared_ptr<T>>
{
    static constexpr bool nullable = true;
    static bool read(const Value &value, std::shared_ptr<T> &out, Error &error)
    {
        if constexpr (PolymorphicRecord<T>) {
            return T::jsonSubtypes().read(value, out, error);
        } else {
            if (value.isNull()) {
                out.reset();
                return true;
            }
            auto item = std::make_shared<T>();
            if constexpr (Record<T>) {
                if (!T::jsonFields().readObject(*item, value, error))
                    return false;
            } else {
                if (!Codec<T>::read(value, *item, error))
                    return false;
            }
            out = std::move(item);
            return true;
        }
    }
    static void write(Writer &writer, const std::shared_ptr<T> &value)
    {
        if (!value)
            writer.writeNull();
        else if constexpr (PolymorphicRecord<T>)
            T::jsonSubtypes().write(writer, *value);
        else
            Codec<T>::write(writer, *value);
    }
    static bool isNull(const std::shared_ptr<T> &value) { return !value; }
};

} // namespace Tavrel::Shared::Json
