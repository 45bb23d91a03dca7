#include "Shared/Models/Main/GenericApiResult.h"

#include "Shared/Converters/BoolConverter.h"
#include "Shared/Converters/HtmlEncodingConverter.h"
#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

namespace {

// The server HTML-escapes its error texts ("This ID doesn&#39;t exist"); they are read as the user should see
// them. Written as held, decoded: nothing sends these records back to a server.
class ServerText
{
public:
    [[nodiscard]] static bool read(const Json::Value &value, QString &out, Json::Error &error)
    {
        return Converters::HtmlEncodingConverter::read(value, out, error);
    }
    static void write(Json::Writer &writer, const QString &value) { Json::Codec<QString>::write(writer, value); }
};

} // namespace

const Json::Fields<GenericApiResult> &GenericApiResult::jsonFields()
{
    static const Json::Fields<GenericApiResult> fields{
        Json::field("operation", &GenericApiResult::operation),
        Json::field("success", &GenericApiResult::success, Converters::BoolConverter{}),
        Json::field("error", &GenericApiResult::error, ServerText{}),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
