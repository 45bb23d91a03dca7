#pragma once

#include <QMetaEnum>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>

namespace Tavrel::Shared::Extensions {

namespace Detail {

template<typename T>
constexpr bool isPlainInteger = std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>
    && !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t>
    && !std::is_same_v<T, wchar_t>;

// Integer kinds a QVariant may carry; bool and the character types are deliberately not among them.
enum class IntegerKind { None, Signed, Unsigned };
[[nodiscard]] IntegerKind integerKind(const QVariant &value);
[[nodiscard]] bool isFloatingPoint(const QVariant &value);

template<typename T>
[[nodiscard]] std::optional<T> integerAs(const QVariant &value)
{
    switch (integerKind(value)) {
    case IntegerKind::Signed: {
        const qlonglong v = value.toLongLong();
        if (std::in_range<T>(v))
            return static_cast<T>(v);
        return std::nullopt;
    }
    case IntegerKind::Unsigned: {
        const qulonglong v = value.toULongLong();
        if (std::in_range<T>(v))
            return static_cast<T>(v);
        return std::nullopt;
    }
    case IntegerKind::None:
        break;
    }
    return std::nullopt;
}

} // namespace Detail

// The value of a QVariant as exactly the asked type, or nothing when it holds another kind of value.
// Unlike QVariant::value() this never invents a value: a text never becomes a number or a flag, a number never
// becomes a flag or a text. What it does allow is lossless: an integer that fits moves between integer widths,
// an integer becomes the enumeration with that number (only a declared enumerator when the enumeration is
// registered with Q_ENUM), an integer becomes a floating-point number, a QObject pointer becomes a pointer to
// a class it really is, and a null pointer becomes any QObject pointer. An invalid QVariant is nothing.
template<typename T>
[[nodiscard]] std::optional<T> strictVariantValue(const QVariant &value)
{
    if constexpr (std::is_same_v<T, QVariant>) {
        if (!value.isValid())
            return std::nullopt;
        return value;
    } else {
        if (!value.isValid())
            return std::nullopt;
        if (value.metaType() == QMetaType::fromType<T>())
            return value.value<T>();

        if constexpr (std::is_enum_v<T>) {
            using Underlying = std::underlying_type_t<T>;
            const auto number = Detail::integerAs<Underlying>(value);
            if (!number)
                return std::nullopt;
            if constexpr (QtPrivate::IsQEnumHelper<T>::Value) {
                if (!QMetaEnum::fromType<T>().valueToKey(static_cast<int>(*number)))
                    return std::nullopt;
            }
            return static_cast<T>(*number);
        } else if constexpr (Detail::isPlainInteger<T>) {
            return Detail::integerAs<T>(value);
        } else if constexpr (std::is_floating_point_v<T>) {
            if (Detail::isFloatingPoint(value))
                return static_cast<T>(value.toDouble());
            if (Detail::integerKind(value) == Detail::IntegerKind::Signed)
                return static_cast<T>(value.toLongLong());
            if (Detail::integerKind(value) == Detail::IntegerKind::Unsigned)
                return static_cast<T>(value.toULongLong());
            return std::nullopt;
        } else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<QObject, std::remove_pointer_t<T>>) {
            if (value.metaType() == QMetaType::fromType<std::nullptr_t>())
                return static_cast<T>(nullptr);
            if (!(value.metaType().flags() & QMetaType::PointerToQObject))
                return std::nullopt;
            QObject *object = value.value<QObject *>();
            if (!object)
                return static_cast<T>(nullptr);
            if (auto *cast = qobject_cast<T>(object))
                return cast;
            return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
}

// The type a QVariant holds, for messages: "int", "QString", "null" for an invalid one.
[[nodiscard]] QString variantTypeName(const QVariant &value);

} // namespace Tavrel::Shared::Extensions
