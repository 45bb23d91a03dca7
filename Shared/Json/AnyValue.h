#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QMetaType>

namespace Tavrel::Shared::Json {

class Value;

// A JSON value kept as it came, without interpreting it: an independent copy (its compact JSON text) that
// outlives the document it was read from. A JSON null gives no value.
class AnyValue
{
public:
    AnyValue() = default;
    explicit AnyValue(const Value &value);
    // Compact JSON text of one value; not checked here, a write of invalid text fails.
    [[nodiscard]] static AnyValue fromJson(const QByteArray &json);

    [[nodiscard]] bool isNull() const { return m_json.isEmpty(); }
    // The compact JSON text; empty for no value. Json::read<T>() decodes it further.
    [[nodiscard]] const QByteArray &json() const { return m_json; }
    [[nodiscard]] bool isObject() const { return m_json.startsWith('{'); }
    [[nodiscard]] bool isArray() const { return m_json.startsWith('['); }
    [[nodiscard]] bool isString() const { return m_json.startsWith('"'); }
    // The value as Qt's JSON value, for code that wants to look inside it; Undefined for no value.
    [[nodiscard]] QJsonValue toQJsonValue() const;

    friend bool operator==(const AnyValue &a, const AnyValue &b) { return a.m_json == b.m_json; }

private:
    QByteArray m_json;
};

} // namespace Tavrel::Shared::Json

Q_DECLARE_METATYPE(Tavrel::Shared::Json::AnyValue)
