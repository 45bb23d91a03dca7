/*
 * Two plain structs each describe their own JSON shape through a static table that pairs a key
 * with a member pointer, plus a converter or an omit rule where one is given. Sample holds Chapter
 * directly, in a list, in an optional and behind a shared pointer, so one nested type covers
 * several ways of containing a record. A member is tied to its key only by its table entry, so
 * adding or renaming one means editing both places.
 */
#pragma once

// Small records for the JSON layer's own tests: between them they hold every kind of member the layer
// supports.

#include "Shared/Json/EnumNameConverter.h"
#include "Shared/Json/Json.h"
#include "Shared/Models/Enums.h"
#include "Shared/Models/Version.h"

#include <QDateTime>
#include <QMap>
#include <QStringList>

#include <memory>
#include <optional>

namespace Tavrel::Testing {

struct Chapter
{
    QString name;
    int page = 0;

    // The function-local static is built on the first call and then reused, so the returned
    // reference stays valid between calls.
    static const Shared::Json::Fields<Chapter> &jsonFields()
    {
        static const Shared::Json::Fields<Chapter> fields{
            Shared::Json::field("name", &Chapter::name),
            Shared::Json::field("page", &Chapter::page),
        };
        return fields;
    }
};

struct Sample
{
    bool flag = false;
    int count = 0;
    // 64 bits wide: a value such as 9007199254740993 (2^53 + 1) fits here but would be rounded if
    // it passed through a double.
    qint64 big = 0;
    double ratio = 0;
    std::optional<int> maybe;
    QString text;
    QDateTime when;
    Shared::Models::Version version;
    std::optional<Shared::Models::Version> maybeVersion;
    QStringList names;
    QList<Chapter> chapters;
    QMap<QString, int> counts;
    // QMap sorts by key, so Version needs an ordering, and iteration follows that order rather
    // than insertion.
    QMap<Shared::Models::Version, QString> notes;
    Shared::Models::Tab tab = Shared::Models::Tab::Archives;
    // No converter: travels as its integer.
    Shared::Models::Order order = Shared::Models::Order::Ascending;
    Chapter chapter;
    std::optional<Chapter> maybeChapter;
    // Null until assigned. Copying a Sample copies the pointer, so both copies then share one
    // Chapter, unlike the two members above.
    std::shared_ptr<Chapter> sharedChapter;
    Shared::Json::AnyValue any;
    QList<Shared::Json::AnyValue> anyList;
    QString hidden;
    // Starts as a null QString, which Qt tells apart from an empty one.
    QString sparse;

    static const Shared::Json::Fields<Sample> &jsonFields()
    {
        namespace Json = Shared::Json;
        // Entries carry their own options: tab gets a name converter, while hidden and sparse get
        // different omit rules.
        static const Json::Fields<Sample> fields{
            Json::field("flag", &Sample::flag),
            Json::field("count", &Sample::count),
            Json::field("big", &Sample::big),
            Json::field("ratio", &Sample::ratio),
            Json::field("maybe", &Sample::maybe),
            Json::field("text", &Sample::text),
            Json::field("when", &Sample::when),
            Json::field("version", &Sample::version),
            Json::field("maybeVersion", &Sample::maybeVersion),
            Json::field("names", &Sample::names),
            Json::field("chapters", &Sample::chapters),
            Json::field("counts", &Sample::counts),
            Json::field("notes", &Sample::notes),
            Json::field("tab", &Sample::tab, Json::EnumNameConverter{}),
            Json::field("order", &Sample::order),
            Json::field("chapter", &Sample::chapter),
            Json::field("maybeChapter", &Sample::maybeChapter),
            Json::field("sharedChapter", &Sample::sharedChapter),
            Json::field("any", &Sample::any),
            Json::field("anyList", &Sample::anyList),
            Json::field("hidden", &Sample::hidden, Json::Omit::Always),
            Json::field("sparse", &Sample::sparse, Json::Omit::WhenNull),
        };
        return fields;
    }
};

} // namespace Tavrel::Testing
