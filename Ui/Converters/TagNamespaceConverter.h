#pragma once

#include "Ui/Converters/ValueConverter.h"

namespace Tavrel::Ui::Converters {

// A tag namespace as a heading: the first letter upper-cased in the current locale, "_" as blanks
// ("date_added" becomes "Date added"); null gives the empty text.
class TagNamespaceConverter : public Tavrel::Ui::Converters::ValueConverter
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit TagNamespaceConverter(QObject *parent = nullptr);

protected:
    [[nodiscard]] QVariant convertValue(const QVariant &value, const QVariant &parameter) const override;
};

} // namespace Tavrel::Ui::Converters
