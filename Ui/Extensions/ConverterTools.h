#pragma once

#include <QString>
#include <QVariant>

namespace Tavrel::Ui::Extensions {

// Helpers the value converters share.
class ConverterTools
{
public:
    ConverterTools() = delete;

    // A converter's parameter read as a flag: "true" or "false" in any letter case, white space around it
    // ignored; null and any other text give false.
    [[nodiscard]] static bool tryParseBool(const QVariant &parameter);

    // True for an invalid variant and for one holding a null (a JavaScript null, a null object).
    [[nodiscard]] static bool isNull(const QVariant &value);

    // A number of the value: numbers as they are, text parsed in the current locale (group separators and
    // exponents allowed). False in `ok` when neither works.
    [[nodiscard]] static double toNumber(const QVariant &value, bool *ok);
};

} // namespace Tavrel::Ui::Extensions
