/*
 * Translates between colour texts and QColor. parse is the strict reader and reports failure as an
 * invalid colour; read replaces that with opaque black, while convertBackValue raises an
 * exception. format chooses the text for a colour, in a form that parse accepts again.
 */
#include "Ui/Converters/StringToColorConverter.h"

#include <QRegularExpression>

#include <stdexcept>

namespace Tavrel::Ui::Converters {

StringToColorConverter::StringToColorConverter(QObject *parent) : ValueConverter(parent) {}

QColor StringToColorConverter::parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1Char('#'))) {
        // Qt's parser reads more hexadecimal forms than these (and #ARGB not at all): keep to the four.
        static const QRegularExpression hex(QStringLiteral("^#([0-9a-fA-F]{3}|[0-9a-fA-F]{4}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"));
        if (!hex.match(trimmed).hasMatch())
            return {};
        // Five characters are "#" and four digits. Each digit is doubled to reach the eight-digit
        // form: "#8f00" becomes "#88ff0000", red with alpha 0x88.
        if (trimmed.size() == 5) {
            QString expanded(QStringLiteral("#"));
            for (qsizetype i = 1; i < trimmed.size(); ++i)
                expanded += QString(2, trimmed.at(i));
            return QColor::fromString(expanded);
        }
        return QColor::fromString(trimmed);
    }
    if (trimmed.isEmpty())
        return {};
    return QColor::fromString(trimmed);
}

QColor StringToColorConverter::read(const QString &text)
{
    const QColor colour = parse(text);
    return colour.isValid() ? colour : QColor(0, 0, 0, 255);
}

QString StringToColorConverter::format(const QColor &colour)
{
    // Qt's table has several names for a few colours (aqua and cyan); the first listed is the one written.
    static const QStringList names = QColor::colorNames();
    const QRgb rgba = colour.rgba();
    for (const QString &name : names) {
        // The 32-bit values include alpha, so a half-transparent red does not match "red" and
        // falls through to the hexadecimal form, which keeps the alpha.
        if (QColor::fromString(name).rgba() == rgba) {
            QString written = name;
            // Qt reads colour names without regard to case, so the capital does not stop "Red"
            // from being parsed again.
            written[0] = written.at(0).toUpper();
            return written;
        }
    }
    return colour.name(QColor::HexArgb).toLower();
}

QVariant StringToColorConverter::convertValue(const QVariant &value, const QVariant &parameter) const
{
    Q_UNUSED(parameter)
    return read(value.toString());
}

QVariant StringToColorConverter::convertBackValue(const QVariant &value, const QVariant &parameter) const
{
    // Text goes through parse and not read, so that a bad text raises instead of quietly turning
    // into black.
    Q_UNUSED(parameter)
    const QColor colour = value.metaType() == QMetaType::fromType<QColor>() ? value.value<QColor>()
                                                                           : parse(value.toString());
    if (!colour.isValid())
        throw std::invalid_argument(QStringLiteral("\"%1\" is no colour").arg(value.toString()).toStdString());
    return format(colour);
}

} // namespace Tavrel::Ui::Converters
