#pragma once

#include <QMetaEnum>
#include <QMetaType>
#include <QString>
#include <QVariant>

namespace Tavrel::Ui::Extensions {

// An enumeration member by its name, as markup names one: exact and case-sensitive ("Compact", not
// "compact" nor "ArchiveStyle::Compact"); a name that is no member raises std::invalid_argument. QML writes
// members directly (Models.ArchiveStyle.Compact), so this serves C++ that reads names from text: converter
// parameters and the like.
class EnumValue
{
public:
    EnumValue() = delete;

    template<typename Enum>
    [[nodiscard]] static Enum of(const QString &name)
    {
        return static_cast<Enum>(valueOf(QMetaEnum::fromType<Enum>(), name));
    }

    // The member's value in `enumeration`.
    [[nodiscard]] static int valueOf(const QMetaEnum &enumeration, const QString &name);

    // The Q_ENUM or Q_ENUM_NS enumeration of a variant's type, or an invalid one.
    [[nodiscard]] static QMetaEnum metaEnumOf(QMetaType type);

    // A variant of the enumeration type `type` holding `value`.
    [[nodiscard]] static QVariant make(QMetaType type, qint64 value);
};

} // namespace Tavrel::Ui::Extensions
