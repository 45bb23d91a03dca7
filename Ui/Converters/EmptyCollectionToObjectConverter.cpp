/*
 * Supplies the emptiness test for texts, script arrays, item models and C++ containers, trying one
 * kind after another.
 */
#include "Ui/Converters/EmptyCollectionToObjectConverter.h"

#include "Ui/Extensions/ConverterTools.h"

#include <QAbstractItemModel>
#include <QAssociativeIterable>
#include <QJSValue>
#include <QSequentialIterable>

namespace Tavrel::Ui::Converters {

EmptyCollectionToObjectConverter::EmptyCollectionToObjectConverter(QObject *parent)
    : EmptyObjectToObjectConverter(parent)
{
}

bool EmptyCollectionToObjectConverter::isEmpty(const QVariant &value) const
{
    if (Extensions::ConverterTools::isNull(value))
        return true;
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QString>())
        return value.toString().isEmpty();
    if (type == QMetaType::fromType<QJSValue>()) {
        const auto script = value.value<QJSValue>();
        // A script value that is no array counts as empty, even an object with properties.
        return !script.isArray() || script.property(QStringLiteral("length")).toInt() == 0;
    }
    if (type.flags().testFlag(QMetaType::PointerToQObject)) {
        // The cast gives null for an object that is no item model, which then counts as empty. For
        // a model only the top-level rows are counted.
        const auto *model = qobject_cast<const QAbstractItemModel *>(value.value<QObject *>());
        return !model || model->rowCount() == 0;
    }
    if (value.canConvert<QSequentialIterable>()) {
        const auto items = value.value<QSequentialIterable>();
        // Comparing the iterators only asks whether there is a first element, so the container
        // needs no size of its own.
        return items.begin() == items.end();
    }
    if (value.canConvert<QAssociativeIterable>()) {
        const auto items = value.value<QAssociativeIterable>();
        return items.begin() == items.end();
    }
    // What is no collection, such as the number 5, counts as empty.
    return true;
}

} // namespace Tavrel::Ui::Converters
