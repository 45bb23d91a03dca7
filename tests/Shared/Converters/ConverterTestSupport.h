/*
 * Lets tests call a converter without a model type: text is parsed and its root read, or a value
 * is written and the bytes taken.
 */
#pragma once

// Runs a member converter on one JSON value, the way a field table does.

#include "Shared/Json/Document.h"
#include "Shared/Json/Error.h"
#include "Shared/Json/Writer.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Tavrel::Testing {

// Holds either a value or an error text; a failed parse and a refused value look alike here.
template<typename T>
struct ConverterRead
{
    std::optional<T> value;
    QString error;
};

// T cannot be deduced from the arguments, so callers name it.
template<typename Converter, typename T>
ConverterRead<T> convert(const QByteArray &json)
{
    auto document = Shared::Json::Document::parse(json);
    if (!document.ok())
        return {std::nullopt, document.error()};
    T value{};
    Shared::Json::Error error;
    if (!Converter::read(document->root(), value, error))
        return {std::nullopt, error.message()};
    return {std::move(value), QString()};
}

template<typename Converter, typename T>
QByteArray convertBack(const T &value)
{
    Shared::Json::Writer writer;
    Converter::write(writer, value);
    return writer.take();
}

} // namespace Tavrel::Testing
