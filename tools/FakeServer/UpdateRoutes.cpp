/*
 * Plays the update web service on a fake HTTP server, with replies built from options that can be
 * swapped while it runs. The constructor registers two handlers that share one State with the
 * object. For each request a handler takes a snapshot of the options and answers from that, so
 * setOptions affects requests that have not yet taken theirs.
 */
#include "tools/FakeServer/UpdateRoutes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

namespace Tavrel::Tools {

struct UpdateRoutes::State
{
    mutable QMutex mutex;
    Options options;

    Options snapshot() const
    {
        // Copying under the lock lets a handler build its reply from one consistent set of options
        // without holding the mutex.
        QMutexLocker lock(&mutex);
        return options;
    }
};

namespace {

FakeResponse answer(const QJsonObject &object, int status = 200)
{
    return FakeResponse::json(QJsonDocument(object).toJson(QJsonDocument::Compact), status);
}

FakeResponse error(const QString &message, int status)
{
    return answer(QJsonObject{{QStringLiteral("error"), message}}, status);
}

} // namespace

UpdateRoutes::UpdateRoutes(FakeHttpServer &http)
    : UpdateRoutes(http, Options{})
{
}

UpdateRoutes::UpdateRoutes(FakeHttpServer &http, Options options)
    : m_state(std::make_shared<State>())
{
    // No lock is needed yet, because the handlers that share the state are registered below.
    m_state->options = std::move(options);
    const std::shared_ptr<State> state = m_state;

    http.route("GET", QStringLiteral("/v1/tavrel/compat"), [state](const FakeRequest &request) {
        const Options current = state->snapshot();
        if (current.status != 200)
            return error(QStringLiteral("The update service is unavailable."), current.status);
        if (request.queryValue(QStringLiteral("version")).isEmpty())
            return error(QStringLiteral("Missing version."), 400);
        QJsonObject range;
        // Each bound is left out on its own; with neither set the reply is an empty object.
        if (current.minSupported)
            range.insert(QStringLiteral("minSupported"), *current.minSupported);
        if (current.maxSupported)
            range.insert(QStringLiteral("maxSupported"), *current.maxSupported);
        return answer(range);
    });

    http.route("GET", QStringLiteral("/v1/tavrel/upgrade/changelog"), [state](const FakeRequest &request) {
        const Options current = state->snapshot();
        if (current.status != 200)
            return error(QStringLiteral("The update service is unavailable."), current.status);
        const QString version = request.queryValue(QStringLiteral("version"));
        // The language has to be present but does not affect which notes are sent.
        if (version.isEmpty() || request.queryValue(QStringLiteral("lang")).isEmpty())
            return error(QStringLiteral("Missing version or language."), 400);
        // The version text must match a key exactly. The iterator points into the local snapshot,
        // so it stays valid until the reply is built.
        const auto notes = current.changelogs.constFind(version);
        if (notes == current.changelogs.cend())
            return error(QStringLiteral("No release notes for this version."), 404);
        return answer(QJsonObject{{QStringLiteral("name"), notes->name}, {QStringLiteral("content"), notes->content}});
    });
}

UpdateRoutes::~UpdateRoutes() = default;

UpdateRoutes::Options UpdateRoutes::options() const
{
    return m_state->snapshot();
}

void UpdateRoutes::setOptions(const Options &options)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->options = options;
}

} // namespace Tavrel::Tools
