/*
 * Describes one tag statistic in JSON and joins its two parts into a full tag.
 */
#include "Shared/Models/Main/TagStats.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

QString TagStats::getNamespacedTag() const
{
    // Without this test a bare tag would come out as ":text". With a namespace, "artist" and "abc"
    // join to "artist:abc".
    if (_namespace.isEmpty())
        return text;
    return _namespace + QLatin1Char(':') + text;
}

const Json::Fields<TagStats> &TagStats::jsonFields()
{
    static const Json::Fields<TagStats> fields{
        Json::field("namespace", &TagStats::_namespace),
        Json::field("text", &TagStats::text),
        Json::field("weight", &TagStats::weight),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
