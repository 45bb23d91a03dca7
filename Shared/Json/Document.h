#pragma once

#include "Shared/Json/Input.h"
#include "Shared/Json/Result.h"
#include "Shared/Json/Value.h"

#include <QByteArray>
#include <QByteArrayView>

#include <concepts>

#include <memory>

namespace Tavrel::Shared::Json {

// A parsed JSON document that owns its parser, for callers that look at a document before they read parts of
// it (Json::read<T>(document.root()) or a member's Value). Json::read<T>(bytes) does not need one.
class Document
{
public:
    // Fails on malformed JSON (comments and trailing commas included), invalid UTF-8 and nesting deeper than
    // 64 levels. A UTF-8 byte-order mark at the start is skipped.
    [[nodiscard]] static Result<Document> parse(QByteArrayView json) { return parse(Detail::input(json)); }
    // Parsed where it lies when it has InputPadding bytes of room left after its end.
    template<std::same_as<QByteArray> Bytes>
    [[nodiscard]] static Result<Document> parse(const Bytes &json)
    {
        return parse(Detail::input(json));
    }

    Document(Document &&other) noexcept;
    Document &operator=(Document &&other) noexcept;
    ~Document();

    [[nodiscard]] Value root() const;

private:
    [[nodiscard]] static Result<Document> parse(Detail::Input json);

    Document();
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace Tavrel::Shared::Json
