#pragma once

#include "Ui/Converters/EmptyObjectToObjectConverter.h"

namespace Tavrel::Ui::Converters {

// Empty is anything that is not a collection, or a collection without a first element. Collections are the
// lists and maps a variant can iterate, texts (of characters), JavaScript arrays and item models.
class EmptyCollectionToObjectConverter : public Tavrel::Ui::Converters::EmptyObjectToObjectConverter
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit EmptyCollectionToObjectConverter(QObject *parent = nullptr);

protected:
    [[nodiscard]] bool isEmpty(const QVariant &value) const override;
};

} // namespace Tavrel::Ui::Converters
