/*
 * Describes the reference as a JSON object with the one key "arcid", not as a bare id text.
 */
#include "Shared/Models/Main/ArchiveIdOnly.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<ArchiveIdOnly> &ArchiveIdOnly::jsonFields()
{
    static const Json::Fields<ArchiveIdOnly> fields{
        Json::field("arcid", &ArchiveIdOnly::arcid),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
