#include "Shared/Json/AnyValue.h"

#include "Shared/Json/Value.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace Tavrel::Shared::Json {

AnyValue::AnyValue(const Value &value)
{
    if (!value.isNull())
        m_json = value.toJson();
}

AnyValue AnyValue::fromJson(const QByteArray &json)
{
    AnyValue value;
    if (json != "null")
        value.m_json = json;
    return value;
}

QJsonValue AnyValue::toQJsonValue() const
{
    if (isNull())
        return QJsonValue(QJsonValue::Undefined);
    // QJsonDocument takes only objects and arrays at the top; wrap scalars in an array.
    const QJsonDocument document = QJsonDocument::fromJson('[' + m_json + ']');
    return document.isArray() && !document.array().isEmpty() ? document.array().first()
                                                             : QJsonValue(QJsonValue::Undefined);
}

} // namespace Tavrel::Shared::Json
