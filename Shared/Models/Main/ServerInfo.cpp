/*
 * Describes the server's answer about itself and converts its version between the optional Version
 * and the text that the `version` property shows. A reply and `setVersionText` both rely on
 * VersionConverter, which keeps the two ways of setting a version in step. The record for a
 * refused key is built in code, not from a reply.
 */
#include "Shared/Models/Main/ServerInfo.h"

#include "Shared/Converters/BoolConverter.h"
#include "Shared/Converters/HtmlEncodingConverter.h"
#include "Shared/Converters/VersionConverter.h"
#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

// `version` stays empty here and `excluded_namespaces` keeps its two default entries; the flag
// alone tells this record from a freshly made one.
ServerInfo ServerInfo::unauthorized()
{
    ServerInfo info;
    info._unauthorized = true;
    return info;
}

QString ServerInfo::versionText() const
{
    return version ? version->toString() : QString();
}

void ServerInfo::setVersionText(const QString &text)
{
    // The text is parsed into a local, and `version` takes the result only on the Version outcome.
    // Every other outcome clears it, so an earlier version does not outlive text that could not be
    // read.
    Version read;
    if (Converters::VersionConverter::interpret(text, read) == Converters::VersionConverter::Outcome::Version)
        version = read;
    else
        version.reset();
}

const Json::Fields<ServerInfo> &ServerInfo::jsonFields()
{
    using Converters::BoolConverter;
    static const Json::Fields<ServerInfo> fields{
        Json::field("name", &ServerInfo::name, Converters::HtmlEncodingConverter{}),
        Json::field("motd", &ServerInfo::motd, Converters::HtmlEncodingConverter{}),
        Json::field("version", &ServerInfo::version, Converters::VersionConverter{}),
        Json::field("version_name", &ServerInfo::version_name),
        Json::field("has_password", &ServerInfo::has_password, BoolConverter{}),
        Json::field("debug_mode", &ServerInfo::debug_mode, BoolConverter{}),
        Json::field("nofun_mode", &ServerInfo::nofun_mode, BoolConverter{}),
        Json::field("archives_per_page", &ServerInfo::archives_per_page),
        Json::field("server_resizes_images", &ServerInfo::server_resizes_images, BoolConverter{}),
        Json::field("cache_last_cleared", &ServerInfo::cache_last_cleared),
        Json::field("version_desc", &ServerInfo::version_desc),
        Json::field("total_pages_read", &ServerInfo::total_pages_read),
        Json::field("server_tracks_progress", &ServerInfo::server_tracks_progress, BoolConverter{}),
        Json::field("excluded_namespaces", &ServerInfo::excluded_namespaces),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main
