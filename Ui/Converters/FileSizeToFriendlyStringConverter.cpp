#include "Ui/Converters/FileSizeToFriendlyStringConverter.h"

#include <QLocale>

#include <array>
#include <cmath>
#include <limits>

namespace Tavrel::Ui::Converters {

namespace {

// Sizes reach QML as JavaScript numbers (doubles), so a double that holds a whole number within the 64-bit
// range counts as the byte count it stands for.
bool byteCount(const QVariant &value, qint64 *bytes)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
        *bytes = value.toLongLong();
        return true;
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        if (value.toULongLong() > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return false;
        *bytes = value.toLongLong();
        return true;
    case QMetaType::Double: {
        const double number = value.toDouble();
        // 2^63 is the first double past the range.
        if (!std::isfinite(number) || std::trunc(number) != number || number < -9.2233720368547758e18
            || number >= 9.2233720368547758e18)
            return false;
        *bytes = static_cast<qint64>(number);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

FileSizeToFriendlyStringConverter::FileSizeToFriendlyStringConverter(QObject *parent) : ValueConverter(parent) {}

QString FileSizeToFriendlyStringConverter::friendlySize(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" bytes");
    static constexpr std::array units{" KB", " MB", " GB", " TB", " PB", " EB"};
    // Each step shifts by ten bits, so the quotient is the count in the unit, below 1024.
    std::size_t unit = 0;
    while (unit + 1 < units.size() && bytes >= (qint64(1) << (10 * (unit + 2)))) {
        ++unit;
    }
    const qint64 scaled = bytes >> (10 * unit);
    const float quotient = static_cast<float>(scaled) / 1024.0F;
    // A short figure: no group separator ("1023.9 KB").
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(quotient, 'f', 1) + QLatin1StringView(units[unit]);
}

QVariant FileSizeToFriendlyStringConverter::convertValue(const QVariant &value, const QVariant &parameter) const
{
    Q_UNUSED(parameter)
    qint64 bytes = 0;
    if (!byteCount(value, &bytes))
        return QString();
    return friendlySize(bytes);
}

} // namespace Tavrel::Ui::Converters
