#pragma once

#include <QString>
#include <QStringList>

namespace Tavrel::Shared::ViewModels {

// Fills the numbered placeholders of a localised text: "{0}", "{1}", ... and "{0:X}" and the like, whose format
// the caller has already applied to the argument. A placeholder without an argument, or anything else in braces,
// stays as written, so a text whose translation lost or added a placeholder still shows.
class TextFormat
{
public:
    TextFormat() = delete;

    [[nodiscard]] static QString format(const QString &pattern, const QStringList &arguments);
    // The 32-bit value as upper-case hexadecimal digits, a negative one as its two's complement (-1: "FFFFFFFF").
    [[nodiscard]] static QString hex32(qint32 value);
};

} // namespace Tavrel::Shared::ViewModels
