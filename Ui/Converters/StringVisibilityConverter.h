#pragma once

#include "Ui/Converters/EmptyStringToObjectConverter.h"

namespace Tavrel::Ui::Converters {

// A text to an item's `visible`: shown when it is not empty; a parameter "true" inverts.
class StringVisibilityConverter : public Tavrel::Ui::Converters::EmptyStringToObjectConverter
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit StringVisibilityConverter(QObject *parent = nullptr);
};

} // namespace Tavrel::Ui::Converters
