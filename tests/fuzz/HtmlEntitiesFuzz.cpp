// The HTML entity decoder that the server's name and message of the day go through, on text and as a JSON member.

#include "Shared/Converters/HtmlEncodingConverter.h"
#include "Shared/Json/Json.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using Tavrel::Shared::Converters::HtmlEncodingConverter;
namespace Json = Tavrel::Shared::Json;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Tavrel::Fuzz::ensureApplication();
    const QByteArray input = Tavrel::Fuzz::bytes(data, size);
    (void)HtmlEncodingConverter::decode(QString::fromUtf8(input));
    // The same text as the JSON string it arrives in (escapes and all).
    const Json::Result<Json::Document> document = Json::Document::parse("\"" + input + "\"");
    if (document.ok()) {
        QString out;
        Json::Error error;
        (void)HtmlEncodingConverter::read(document->root(), out, error);
    }
    return 0;
}
