#pragma once

#include "Ui/Converters/ValueConverter.h"

namespace Tavrel::Ui::Converters {

// The value when it is an image (QImage or QPixmap), else null.
class ObjectToBitmapImage : public Tavrel::Ui::Converters::ValueConverter
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ObjectToBitmapImage(QObject *parent = nullptr);

protected:
    [[nodiscard]] QVariant convertValue(const QVariant &value, const QVariant &parameter) const override;
};

} // namespace Tavrel::Ui::Converters
