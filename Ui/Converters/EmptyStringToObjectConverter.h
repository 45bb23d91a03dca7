#pragma once

#include "Ui/Converters/EmptyObjectToObjectConverter.h"

namespace Tavrel::Ui::Converters {

// Empty is null or a value whose text is empty.
class EmptyStringToObjectConverter : public Tavrel::Ui::Converters::EmptyObjectToObjectConverter
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit EmptyStringToObjectConverter(QObject *parent = nullptr);

protected:
    [[nodiscard]] bool isEmpty(const QVariant &value) const override;
};

} // namespace Tavrel::Ui::Converters
