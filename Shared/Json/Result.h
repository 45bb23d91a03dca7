#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace Tavrel::Shared::Json {

// The outcome of a read or a write: a value, an error text, or - for a document that is the JSON literal null
// - neither.
template<typename T>
class Result
{
public:
    [[nodiscard]] static Result fromValue(T value)
    {
        Result result;
        result.m_value.emplace(std::move(value));
        return result;
    }

    [[nodiscard]] static Result fromError(const QString &error)
    {
        Result result;
        result.m_error = error.isEmpty() ? QStringLiteral("unknown error") : error;
        return result;
    }

    [[nodiscard]] static Result fromNull() { return Result(); }

    [[nodiscard]] bool ok() const { return m_value.has_value(); }
    [[nodiscard]] bool failed() const { return !m_error.isEmpty(); }
    // The document was null: no value, yet nothing wrong with it.
    [[nodiscard]] bool isNull() const { return !m_value && m_error.isEmpty(); }
    explicit operator bool() const { return ok(); }

    [[nodiscard]] const QString &error() const { return m_error; }

    [[nodiscard]] T &value() & { return *m_value; }
    [[nodiscard]] const T &value() const & { return *m_value; }
    [[nodiscard]] T take() { return std::move(*m_value); }
    T *operator->() { return &*m_value; }
    const T *operator->() const { return &*m_value; }

private:
    Result() = default;

    std::optional<T> m_value;
    QString m_error;
};

} // namespace Tavrel::Shared::Json
