#pragma once

#include "Ui/Converters/BoolToObjectConverter.h"

namespace Tavrel::Ui::Converters {

// A boolean to an item's `visible`: true shows, false hides; a parameter "true" inverts.
class BoolToVisibilityConverter : public Tavrel::Ui::Converters::BoolToObjectConverter
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit BoolToVisibilityConverter(QObject *parent = nullptr);
};

} // namespace Tavrel::Ui::Converters
