/*
 * Sizes a simdjson parser for the input, parses into it and keeps it on the heap beside the root
 * element, which points into the parser's storage and so stays usable when the Document is moved.
 */
#include "Shared/Json/Document.h"

#include "Shared/Json/Parser.h"
#include "Shared/Json/ValueAccess.h"

namespace Tavrel::Shared::Json {

class Document::Private
{
public:
    simdjson::dom::parser parser;
    simdjson::dom::element root;
};

Document::Document()
    : d(std::make_unique<Private>())
{
}

// A moved-from Document is left with a null d, so root() must not be called on it.
Document::Document(Document &&other) noexcept = default;
Document &Document::operator=(Document &&other) noexcept = default;
Document::~Document() = default;

Result<Document> Document::parse(Detail::Input json)
{
    Document document;
    if (!Parser::prepare(document.d->parser, size_t(json.bytes.size())))
        return Result<Document>::fromError(QStringLiteral("out of memory for a JSON document"));
    const QString error = Parser::parse(document.d->parser, json.bytes, json.roomAfter, document.d->root);
    if (!error.isEmpty())
        return Result<Document>::fromError(error);
    return Result<Document>::fromValue(std::move(document));
}

Value Document::root() const
{
    return ValueAccess::make(d->root);
}

} // namespace Tavrel::Shared::Json
