#include "Shared/Models/Main/Archive.h"

#include "Shared/Converters/ArchiveNewConverter.h"
#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<Archive> &Archive::jsonFields()
{
    static const Json::Fields<Archive> fields{
        Json::field("arcid", &Archive::arcid),
        Json::field("isnew", &Archive::isnew, Converters::ArchiveNewConverter{}),
        Json::field("extension", &Archive::extension),
        Json::field("tags", &Archive::tags),
        Json::field("title", &Archive::title),
        Json::field("pagecount", &Archive::pagecount),
        Json::field("progress", &Archive::progress),
        Json::field("lastreadtime", &Archive::lastreadtime),
        Json::field("size", &Archive::size),
        Json::field("filename", &Archive::filename),
        Json::field("summary", &Archive::summary),
        Json::field("toc", &Archive::toc),
    };
    return fields;
}

void Archive::onDeserialized()
{
    // Servers report 0 for an archive never opened; the reader counts from page 1.
    if (progress == 0)
        progress = 1;
}

} // namespace Tavrel::Shared::Models::Main
