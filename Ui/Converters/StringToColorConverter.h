#pragma once

#include "Ui/Converters/ValueConverter.h"

#include <QColor>

namespace Tavrel::Ui::Converters {

// A text to a colour: "#" with 3, 4 (alpha first), 6 or 8 (alpha first) hexadecimal digits, or a colour
// name ("red", "transparent"); any other text reads as opaque black, the reader's own background. Converting
// back gives the colour's name when it has one ("Black"), else "#aarrggbb" in lower case; both read back alike.
class StringToColorConverter : public Tavrel::Ui::Converters::ValueConverter
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit StringToColorConverter(QObject *parent = nullptr);

    // The colour the text names, or an invalid colour.
    [[nodiscard]] static QColor parse(const QString &text);
    // The colour the text names, or opaque black.
    [[nodiscard]] static QColor read(const QString &text);
    // What is stored for a colour.
    [[nodiscard]] static QString format(const QColor &colour);

protected:
    [[nodiscard]] QVariant convertValue(const QVariant &value, const QVariant &parameter) const override;
    [[nodiscard]] QVariant convertBackValue(const QVariant &value, const QVariant &parameter) const override;
};

} // namespace Tavrel::Ui::Converters
