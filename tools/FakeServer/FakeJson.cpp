/*
 * Converts the library's records into the JSON objects and arrays that the fake server sends. The
 * functions are static and keep no record data between calls; each builds a new value from its
 * argument. Lists of archives are built from the single-archive form, and lists of ids go through
 * strings(), so an element looks the same wherever it appears. Key names are spelled out here,
 * apart from the C++ member names, and renaming one changes what clients receive.
 */
#include "tools/FakeServer/FakeJson.h"

namespace Tavrel::Tools {

QJsonObject FakeJson::archive(const FakeArchive &archive)
{
    // The order of the pairs does not matter, since QJsonObject keeps its keys sorted. The summary
    // key is present even when unset: it is then null, while a summary set to empty text goes out
    // as "".
    QJsonObject object{
        {QStringLiteral("arcid"), archive.id},
        {QStringLiteral("title"), archive.title},
        {QStringLiteral("filename"), archive.filename},
        {QStringLiteral("tags"), archive.tags},
        {QStringLiteral("isnew"), archive.isNew},
        {QStringLiteral("extension"), archive.extension},
        {QStringLiteral("progress"), archive.progress},
        {QStringLiteral("pagecount"), archive.pageCount},
        {QStringLiteral("lastreadtime"), archive.lastReadTime},
        {QStringLiteral("size"), archive.size},
        {QStringLiteral("summary"), archive.summary ? QJsonValue(*archive.summary) : QJsonValue(QJsonValue::Null)},
    };
    // An archive without a table of contents gets no "toc" key at all, rather than an empty array.
    if (!archive.toc.isEmpty()) {
        QJsonArray toc;
        for (const FakeTocEntry &entry : archive.toc)
            toc.append(QJsonObject{{QStringLiteral("name"), entry.name}, {QStringLiteral("page"), entry.page}});
        object.insert(QStringLiteral("toc"), toc);
    }
    return object;
}

QJsonArray FakeJson::archives(const QList<FakeArchive> &archives)
{
    // The explicit conversion picks the other overload; passing the list as it is would call this
    // function again without end. The class name is needed because the parameter hides the method
    // of the same name.
    return FakeJson::archives(FakeArchiveList(archives));
}

QJsonArray FakeJson::archives(const FakeArchiveList &archives)
{
    QJsonArray array;
    for (const FakeArchive &item : archives)
        array.append(archive(item));
    return array;
}

QJsonObject FakeJson::category(const FakeCategory &category)
{
    // A category counts as dynamic as soon as its search text is not empty. Ids stored in such a
    // category are left out: two stored ids plus a search still give an empty "archives" array.
    const bool dynamic = !category.search.isEmpty();
    return QJsonObject{
        {QStringLiteral("id"), category.id},
        {QStringLiteral("name"), category.name},
        {QStringLiteral("pinned"), category.pinned ? 1 : 0},
        {QStringLiteral("search"), category.search},
        {QStringLiteral("archives"), dynamic ? QJsonArray() : strings(category.archives)},
    };
}

QJsonObject FakeJson::tankoubon(const FakeTankoubon &tank)
{
    return QJsonObject{
        {QStringLiteral("id"), tank.id},
        {QStringLiteral("name"), tank.name},
        {QStringLiteral("summary"), tank.summary},
        {QStringLiteral("tags"), tank.tags},
        {QStringLiteral("archives"), strings(tank.archives)},
        {QStringLiteral("progress"), tank.progress},
    };
}

QJsonObject FakeJson::plugin(const FakePlugin &plugin)
{
    QJsonArray parameters;
    // Parameters keep their order in the record, and a plug-in without any gets an empty array.
    for (const FakePluginParameter &parameter : plugin.parameters) {
        parameters.append(QJsonObject{
            {QStringLiteral("name"), parameter.name},
            {QStringLiteral("desc"), parameter.desc},
            {QStringLiteral("type"), parameter.type},
            {QStringLiteral("default_value"), parameter.defaultValue},
        });
    }
    // A one-pixel PNG: real plug-ins carry their icon inline like this.
    static const QString icon = QStringLiteral(
        "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
    return QJsonObject{
        {QStringLiteral("author"), plugin.author},
        {QStringLiteral("description"), plugin.description},
        {QStringLiteral("name"), plugin.name},
        {QStringLiteral("icon"), icon},
        {QStringLiteral("type"), plugin.type},
        {QStringLiteral("namespace"), plugin.nameSpace},
        {QStringLiteral("parameters"), parameters},
        {QStringLiteral("version"), plugin.version},
        {QStringLiteral("oneshot_arg"), plugin.oneshotArg},
        {QStringLiteral("url_regex"), plugin.urlRegex},
        {QStringLiteral("login_from"), plugin.loginFrom},
    };
}

// Order and duplicates are kept, and an empty list gives [] rather than null.
QJsonArray FakeJson::strings(const QStringList &values)
{
    QJsonArray array;
    for (const QString &value : values)
        array.append(value);
    return array;
}

} // namespace Tavrel::Tools
