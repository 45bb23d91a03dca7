/*
 * Lists and reads categories, changes which archives belong to them, and reads, sets or clears the
 * bookmark link. Each call builds a RestRequest, awaits RequestSender::send() and moves the reply
 * into ApiExtensions::getResult(), whose type argument picks the record to decode; without one the
 * outcome is a plain bool. No state is kept between calls, so a change made here shows up only
 * when the caller asks again.
 */
#include "Shared/Providers/CategoriesProvider.h"

#include "Shared/ApiExtensions.h"
#include "Shared/Http/RestRequest.h"
#include "Shared/Providers/RequestSender.h"

#include <utility>

namespace Tavrel::Shared::Providers {

using Http::HttpResponse;
using Http::RestRequest;
using Models::Main::Category;
using Models::Main::CategoryId;

namespace {

// Adding and removing address the same resource and differ only in the HTTP method, so both build
// their request here. The segment names must match the placeholders in the path.
RestRequest membershipRequest(const QString &id, const QString &archive, QByteArray method)
{
    RestRequest request(QStringLiteral("api/categories/{id}/{archive}"), std::move(method));
    request.addUrlSegment(QStringLiteral("id"), id);
    request.addUrlSegment(QStringLiteral("archive"), archive);
    return request;
}

} // namespace

QCoro::Task<std::optional<QList<Category>>> CategoriesProvider::getCategories()
{
    RestRequest request(QStringLiteral("api/categories"));
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    co_return co_await ApiExtensions::getResult<QList<Category>>(std::move(reply));
}

QCoro::Task<bool> CategoriesProvider::addArchiveToCategory(QString id, QString archive)
{
    RestRequest request = membershipRequest(id, archive, QByteArrayLiteral("PUT"));
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    // No record type is given, so the caller learns only whether the call succeeded, not what the
    // category now holds.
    co_return co_await ApiExtensions::getResult(std::move(reply));
}

QCoro::Task<bool> CategoriesProvider::removeArchiveFromCategory(QString id, QString archive)
{
    RestRequest request = membershipRequest(id, archive, QByteArrayLiteral("DELETE"));
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    co_return co_await ApiExtensions::getResult(std::move(reply));
}

QCoro::Task<std::optional<Category>> CategoriesProvider::getCategory(QString id)
{
    // The id fills the place where the bookmark calls have the fixed word bookmark_link, so that
    // word passed as an id would address the bookmark resource instead.
    RestRequest request(QStringLiteral("api/categories/{id}"));
    request.addUrlSegment(QStringLiteral("id"), id);
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    co_return co_await ApiExtensions::getResult<Category>(std::move(reply));
}

QCoro::Task<std::optional<CategoryId>> CategoriesProvider::getBookmarkLink()
{
    RestRequest request(QStringLiteral("api/categories/bookmark_link"));
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    co_return co_await ApiExtensions::getResult<CategoryId>(std::move(reply));
}

QCoro::Task<std::optional<CategoryId>> CategoriesProvider::setBookmarkLink(QString id)
{
    // The new category's id travels in the path, unlike in the read and delete calls, which name
    // no category.
    RestRequest request(QStringLiteral("api/categories/bookmark_link/{id}"), QByteArrayLiteral("PUT"));
    request.addUrlSegment(QStringLiteral("id"), id);
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    co_return co_await ApiExtensions::getResult<CategoryId>(std::move(reply));
}

QCoro::Task<std::optional<CategoryId>> CategoriesProvider::deleteBookmarkLink()
{
    // Same path as getBookmarkLink(); only the DELETE method makes it clear the link. The reply is
    // still decoded as a CategoryId.
    RestRequest request(QStringLiteral("api/categories/bookmark_link"), QByteArrayLiteral("DELETE"));
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    co_return co_await ApiExtensions::getResult<CategoryId>(std::move(reply));
}

} // namespace Tavrel::Shared::Providers
