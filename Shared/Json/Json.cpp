#include "Shared/Json/Json.h"

#include "Shared/Converters/ObjectToInferredTypesConverter.h"
#include "Shared/Extensions/ScopeGuard.h"
#include "Shared/Json/JsonLogging.h"
#include "Shared/Json/Parser.h"
#include "Shared/Json/ValueAccess.h"

namespace Tavrel::Shared::Json {

namespace {

// Each worker thread keeps one parser, so that its buffers are reused from reply to reply. A read started while
// the thread's parser is in use (a converter or callback reading JSON of its own) gets a parser of its own.
struct ThreadParser
{
    simdjson::dom::parser parser;
    bool ready = false;
    bool busy = false;
};

thread_local ThreadParser threadParser;

// A parser's buffers grow to the largest document it has read and stay so: a library index of a hundred
// thousand archives would keep hundreds of megabytes on a worker for good. Documents this large get a parser
// of their own, freed with the read; its buffers are small beside what the decoded document holds anyway.
constexpr qsizetype LargeDocument = qsizetype(4) * 1024 * 1024;

QString parseWith(simdjson::dom::parser &parser, Detail::Input json, Detail::RootReader reader, void *context)
{
    simdjson::dom::element root;
    const QString parseError = Parser::parse(parser, json.bytes, json.roomAfter, root);
    if (!parseError.isEmpty())
        return parseError;
    Error error;
    if (!reader(context, ValueAccess::make(root), error))
        return error.text();
    return QString();
}

} // namespace

QString Detail::parseAndRead(Input json, RootReader reader, void *context)
{
    ThreadParser &shared = threadParser;
    if (shared.busy || json.bytes.size() > LargeDocument) {
        simdjson::dom::parser parser;
        if (!Parser::prepare(parser, size_t(json.bytes.size())))
            return QStringLiteral("out of memory for a JSON document");
        return parseWith(parser, json, reader, context);
    }
    if (!shared.ready) {
        if (!Parser::prepare(shared.parser, 4096))
            return QStringLiteral("out of memory for a JSON document");
        shared.ready = true;
    }
    shared.busy = true;
    const Extensions::ScopeGuard release([&shared] { shared.busy = false; });
    return parseWith(shared.parser, json, reader, context);
}

void Detail::logWriteFailure(const QString &message)
{
    qCWarning(lcJson) << "A value could not be written as JSON:" << message;
}

Result<QVariantMap> readSettings(QByteArrayView json)
{
    std::optional<Result<QVariantMap>> result;
    const QString failure = Detail::parseAndRead(
        Detail::input(json),
        [](void *context, const Value &root, Error &error) {
            auto *out = static_cast<std::optional<Result<QVariantMap>> *>(context);
            QVariantMap values;
            if (root.isNull()) {
                out->emplace(Result<QVariantMap>::fromValue(values));
                return true;
            }
            if (!root.isObject())
                return error.fail(Detail::expected("an object", root));
            for (const Member member : root.members()) {
                QVariant value;
                if (!Converters::ObjectToInferredTypesConverter::read(member.value, value, error)) {
                    error.addMember(member.key);
                    return false;
                }
                values.insert(fromUtf8(member.key), value);
            }
            out->emplace(Result<QVariantMap>::fromValue(values));
            return true;
        },
        &result);
    if (!failure.isEmpty())
        return Result<QVariantMap>::fromError(failure);
    return std::move(*result);
}

Result<QByteArray> writeSettings(const QVariantMap &values)
{
    Writer writer(true);
    writer.beginObject();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        writer.key(it.key());
        Converters::ObjectToInferredTypesConverter::write(writer, it.value());
    }
    writer.endObject();
    if (writer.failed())
        return Result<QByteArray>::fromError(writer.error());
    return Result<QByteArray>::fromValue(writer.take());
}

} // namespace Tavrel::Shared::Json
