#pragma once

#include "Ui/Converters/ValueConverter.h"

namespace Tavrel::Ui::Converters {

// A byte count to a short text with its unit in the current locale, one decimal: "1023 bytes", "1.5 KB",
// "1.0 MB", up to "EB". Anything but a whole number gives the empty text.
class FileSizeToFriendlyStringConverter : public Tavrel::Ui::Converters::ValueConverter
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit FileSizeToFriendlyStringConverter(QObject *parent = nullptr);

    [[nodiscard]] static QString friendlySize(qint64 bytes);

protected:
    [[nodiscard]] QVariant convertValue(const QVariant &value, const QVariant &parameter) const override;
};

} // namespace Tavrel::Ui::Converters
