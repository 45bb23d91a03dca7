/*
 * Registers the handlers that list, create, change and delete categories, edit their members, and
 * keep the one bookmark link that points at a category. A category is either static, with an empty
 * search and its own list of members, or dynamic, with a search and no members to edit; several
 * handlers depend on that difference. Handlers check the id, look the category up or let the
 * library report whether it exists, and answer through the context's helpers. The order of
 * registration matters, because the patterns with placeholders also match the bookmark addresses.
 */
#include "tools/FakeServer/CategoryRoutes.h"

#include "tools/FakeServer/FakeJson.h"

#include <QJsonArray>

namespace Tavrel::Tools {

namespace {

using Access = FakeRouteContext::Access;

const QString UnknownCategory = QStringLiteral("The given category does not exist.");

// The title of an archive or tankoubon, for the server's messages; none when the id is unknown.
std::optional<QString> memberTitle(FakeLibrary &library, const QString &id)
{
    // The form of the id decides which list is searched. An unknown id of the tankoubon form ends
    // here and is not tried as an archive.
    if (FakeLibrary::isTankoubonId(id)) {
        if (const auto tank = library.tankoubon(id))
            return tank->name;
        return std::nullopt;
    }
    if (const auto archive = library.archive(id))
        return archive->title;
    return std::nullopt;
}

// Handles both adding and removing, with add choosing the operation name, the edit and the
// message. The category is checked before the member, so a request in which both are unknown
// reports the category.
FakeResponse membership(FakeRouteContext *ctx, const FakeRequest &request, bool add)
{
    const QString operation = add ? QStringLiteral("add_to_category") : QStringLiteral("remove_from_category");
    const QString id = request.params.value(QStringLiteral("id"));
    const QString member = request.params.value(QStringLiteral("archive"));
    if (auto invalid = FakeRouteContext::checkLength(id, 14, QStringLiteral("/id")))
        return *invalid;
    const std::optional<FakeCategory> category = ctx->library().category(id);
    if (!category)
        return FakeRouteContext::failure(operation, UnknownCategory);
    // The search decides what a dynamic category contains, so a member list edited by hand has no
    // place in it. The refusal covers removing as well as adding.
    if (!category->search.isEmpty())
        return FakeRouteContext::failure(operation, QStringLiteral("Dynamic categories have no archives of their own."));
    std::optional<QString> title = memberTitle(ctx->library(), member);
    // A category may still name an archive that has gone; taking such an id out works.
    if (!title && !add && category->archives.contains(member))
        title = member;
    if (!title)
        return FakeRouteContext::failure(operation, QStringLiteral("The given archive does not exist."));
    // Adding a member that is already there leaves a single entry, and removing takes out every
    // copy of the id. Either request can be repeated and still reports success.
    ctx->library().updateCategory(id, [&](FakeCategory &c) {
        if (add && !c.archives.contains(member))
            c.archives.append(member);
        if (!add)
            c.archives.removeAll(member);
    });
    const QString message = add ? QStringLiteral("Added \"%1\" to category \"%2\"!")
                                : QStringLiteral("Removed \"%1\" from category \"%2\"!");
    // Both values go into one arg call, which fills the two places at once. With chained calls, a
    // title containing "%2" would have that part replaced by the category name.
    return FakeRouteContext::operation(operation, {}, message.arg(*title, category->name));
}

} // namespace

void CategoryRoutes::install(FakeRouteContext &context)
{
    // Captured by value in the handlers below, which run long after install returns, so the
    // context has to stay alive as long as they can be called.
    FakeRouteContext *ctx = &context;

    ctx->add("GET", QStringLiteral("/api/categories"), Access::Open, [ctx](const FakeRequest &, const FakeRequestParams &) {
        QJsonArray categories;
        const QList<FakeCategory> all = ctx->library().categories();
        for (const FakeCategory &category : all)
            categories.append(FakeJson::category(category));
        return FakeRouteContext::json(categories);
    });

    ctx->add("PUT", QStringLiteral("/api/categories"), Access::Key,
             [ctx](const FakeRequest &, const FakeRequestParams &params) {
                 // Trimmed before the check, so a name of nothing but spaces is refused like a
                 // missing one, and the stored name has no spaces at its ends.
                 const QString name = params.text(QStringLiteral("name")).trimmed();
                 if (name.isEmpty())
                     return FakeRouteContext::failure(QStringLiteral("create_category"),
                                                      QStringLiteral("Category name not specified."));
                 FakeCategory category;
                 category.name = name;
                 // This field settles the kind of category: left out or blank, it makes a static
                 // one that can take members, and any other text makes a dynamic one.
                 category.search = params.text(QStringLiteral("search")).trimmed();
                 category.pinned = params.flag(QStringLiteral("pinned"));
                 // The library chooses the id and returns it. The client learns it only from this
                 // reply and needs it for later requests.
                 const QString id = ctx->library().addCategory(category);
                 return FakeRouteContext::operation(QStringLiteral("create_category"),
                                                    QJsonObject{{QStringLiteral("category_id"), id}},
                                                    QStringLiteral("Created category \"%1\"!").arg(name));
             });

    // Before "/api/categories/{id}", which would take "bookmark_link" for an id.
    ctx->add("GET", QStringLiteral("/api/categories/bookmark_link"), Access::Open,
             [ctx](const FakeRequest &, const FakeRequestParams &) {
                 return FakeRouteContext::operation(QStringLiteral("get_bookmark_link"),
                                                    QJsonObject{{QStringLiteral("category_id"),
                                                                 ctx->library().bookmarkLink()}});
             });

    ctx->add("DELETE", QStringLiteral("/api/categories/bookmark_link"), Access::Key,
             [ctx](const FakeRequest &, const FakeRequestParams &) {
                 // Read before the link is cleared, because the reply names the category that the
                 // link used to point at.
                 const QString previous = ctx->library().bookmarkLink();
                 ctx->library().setBookmarkLink(QString());
                 return FakeRouteContext::operation(QStringLiteral("remove_bookmark_link"),
                                                    QJsonObject{{QStringLiteral("category_id"), previous}});
             });

    ctx->add("PUT", QStringLiteral("/api/categories/bookmark_link/{id}"), Access::Key,
             [ctx](const FakeRequest &request, const FakeRequestParams &) {
                 const QString id = request.params.value(QStringLiteral("id"));
                 if (auto invalid = FakeRouteContext::checkLength(id, 14, QStringLiteral("/id")))
                     return *invalid;
                 const std::optional<FakeCategory> category = ctx->library().category(id);
                 // Passes status 404 explicitly, whereas the other handlers here leave the status
                 // for an unknown category to the default of failure.
                 if (!category)
                     return FakeRouteContext::failure(QStringLiteral("update_bookmark_link"), UnknownCategory, 404);
                 // The same rule as for membership: a dynamic category cannot be given members, so
                 // it cannot serve as the bookmark target either. The link is stored only after
                 // this check.
                 if (!category->search.isEmpty())
                     return FakeRouteContext::failure(QStringLiteral("update_bookmark_link"),
                                                      QStringLiteral("Bookmark link must point to a static category."));
                 ctx->library().setBookmarkLink(id);
                 return FakeRouteContext::operation(QStringLiteral("update_bookmark_link"),
                                                    QJsonObject{{QStringLiteral("category_id"), id}});
             });

    ctx->add("GET", QStringLiteral("/api/categories/{id}"), Access::Open,
             [ctx](const FakeRequest &request, const FakeRequestParams &) {
                 const QString id = request.params.value(QStringLiteral("id"));
                 if (auto invalid = FakeRouteContext::checkLength(id, 14, QStringLiteral("/id")))
                     return *invalid;
                 const std::optional<FakeCategory> category = ctx->library().category(id);
                 if (!category) {
                     // The real server's error reply does not match its own description, so its validation
                     // layer answers instead.
                     return FakeRouteContext::openApiError(500, QStringLiteral("Missing property."),
                                                           QStringLiteral("/body/errors"));
                 }
                 return FakeRouteContext::json(FakeJson::category(*category));
             });

    ctx->add("PUT", QStringLiteral("/api/categories/{id}"), Access::Key,
             [ctx](const FakeRequest &request, const FakeRequestParams &params) {
                 const QString id = request.params.value(QStringLiteral("id"));
                 if (auto invalid = FakeRouteContext::checkLength(id, 14, QStringLiteral("/id")))
                     return *invalid;
                 // Name and search are optional, so a field that was left out keeps its stored
                 // value. The two differ when sent blank: a blank name is ignored, while a blank
                 // search is stored and makes the category static.
                 const std::optional<QString> name = params.value(QStringLiteral("name"));
                 const std::optional<QString> search = params.value(QStringLiteral("search"));
                 const bool pinned = params.flag(QStringLiteral("pinned"));
                 QString shownName;
                 // The result doubles as the existence check, so no separate lookup is needed
                 // beforehand. The handler goes on to build the success reply only when it is
                 // true.
                 const bool found = ctx->library().updateCategory(id, [&](FakeCategory &c) {
                     if (name && !name->trimmed().isEmpty())
                         c.name = name->trimmed();
                     if (search)
                         c.search = search->trimmed();
                     // The form has no "unpinned" value: leaving the field out unpins.
                     c.pinned = pinned;
                     // Taken after the edits, so the message shows the name as stored. If only the
                     // search was sent, that is the old name.
                     shownName = c.name;
                 });
                 if (!found)
                     return FakeRouteContext::failure(QStringLiteral("update_category"), UnknownCategory);
                 return FakeRouteContext::operation(QStringLiteral("update_category"),
                                                    QJsonObject{{QStringLiteral("category_id"), id}},
                                                    QStringLiteral("Updated category \"%1\"!").arg(shownName));
             });

    ctx->add("DELETE", QStringLiteral("/api/categories/{id}"), Access::Key,
             [ctx](const FakeRequest &request, const FakeRequestParams &) {
                 const QString id = request.params.value(QStringLiteral("id"));
                 if (auto invalid = FakeRouteContext::checkLength(id, 14, QStringLiteral("/id")))
                     return *invalid;
                 // Removal and existence check are one call, so deleting the same category twice
                 // succeeds the first time and reports an unknown category the second time.
                 if (!ctx->library().removeCategory(id))
                     return FakeRouteContext::failure(QStringLiteral("delete_category"), UnknownCategory);
                 return FakeRouteContext::operation(QStringLiteral("delete_category"));
             });

    // Has to stay behind the PUT route for "bookmark_link/{id}". That address has two parts as
    // well, and this pattern would take "bookmark_link" for the category and the real category id
    // for the member.
    ctx->add("PUT", QStringLiteral("/api/categories/{id}/{archive}"), Access::Key,
             [ctx](const FakeRequest &request, const FakeRequestParams &) { return membership(ctx, request, true); });
    ctx->add("DELETE", QStringLiteral("/api/categories/{id}/{archive}"), Access::Key,
             [ctx](const FakeRequest &request, const FakeRequestParams &) { return membership(ctx, request, false); });
}

} // namespace Tavrel::Tools
