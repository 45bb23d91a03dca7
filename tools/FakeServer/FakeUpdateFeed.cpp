/*
 * Answers requests for a version text, a program file and its digest from one route over
 * changeable options. The options live in a State that the feed object and the route handler share
 * under a mutex. Contents are taken from them on each request, whereas cuts and redirects are
 * faults registered with the HTTP server, so setOptions() updates both.
 */
#include "tools/FakeServer/FakeUpdateFeed.h"

#include <QCryptographicHash>
#include <QMutex>
#include <QMutexLocker>

namespace Tavrel::Tools {

namespace {

const QString feedFolder = QStringLiteral("/projects/tvr/linux/nightly/");

// applyFaults() builds the same two names from its list of architectures, so a new one has to be
// added in both places.
bool isProgramName(const QString &name)
{
    return name == QStringLiteral("Tavrel.x86_64.AppImage") || name == QStringLiteral("Tavrel.aarch64.AppImage");
}

} // namespace

struct FakeUpdateFeed::State
{
    mutable QMutex mutex;
    Options options;

    Options snapshot() const
    {
        QMutexLocker lock(&mutex);
        return options;
    }
};

FakeUpdateFeed::FakeUpdateFeed()
    : FakeUpdateFeed(Options{})
{
}

FakeUpdateFeed::FakeUpdateFeed(Options options)
    : m_state(std::make_shared<State>())
    , m_http(std::make_unique<FakeHttpServer>())
{
    m_state->options = std::move(options);
    const std::shared_ptr<State> state = m_state;
    // The handler captures the shared state instead of `this`, and works on one copy of the
    // options, so a change during a request cannot mix old and new values in its answer.
    m_http->route("GET", feedFolder + QStringLiteral("{file}"), [state](const FakeRequest &request) {
        const Options current = state->snapshot();
        const QString file = request.params.value(QStringLiteral("file"));
        if (file == QStringLiteral("version"))
            return FakeResponse::bytes(current.version, "text/plain");
        if (isProgramName(file))
            return FakeResponse::bytes(current.program, "application/octet-stream");
        const QString suffix = QStringLiteral(".sha256.txt");
        if (file.endsWith(suffix) && isProgramName(file.chopped(suffix.size()))) {
            // Hashing the program with extra bytes gives a digest that is well formed but does not
            // fit the file.
            const QByteArray published = current.wrongDigest ? current.program + "tampered" : current.program;
            return FakeResponse::bytes(digest(published).toUpper().toLatin1() + '\n', "text/plain");
        }
        return FakeResponse::empty(404);
    });
    applyFaults(m_state->options);
}

FakeUpdateFeed::~FakeUpdateFeed() = default;

bool FakeUpdateFeed::start()
{
    return m_http->start();
}

QUrl FakeUpdateFeed::baseUrl() const
{
    return m_http->baseUrl();
}

FakeUpdateFeed::Options FakeUpdateFeed::options() const
{
    return m_state->snapshot();
}

void FakeUpdateFeed::setOptions(const Options &options)
{
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->options = options;
    }
    applyFaults(options);
}

void FakeUpdateFeed::applyFaults(const Options &options)
{
    // Old faults are cleared first, so that a switch turned off again stops having an effect.
    m_http->clearFaults();
    Fault fault;
    if (options.cutProgramAt >= 0)
        fault.truncateBodyAt = options.cutProgramAt;
    if (!options.redirectProgramTo.isEmpty())
        fault.redirectTo = options.redirectProgramTo.toString();
    if (fault.truncateBodyAt < 0 && fault.redirectTo.isEmpty())
        return;
    // Only the program itself: the version and the digest still answer as usual.
    for (const char *arch : {"x86_64", "aarch64"})
        m_http->addFault("GET", feedFolder + QStringLiteral("Tavrel.%1.AppImage").arg(QLatin1String(arch)), fault);
}

QByteArray FakeUpdateFeed::appImage(const QByteArray &payload)
{
    // The literal is split because a hex escape would swallow the "E" and the "A" as further
    // digits. The explicit length 11 is needed because of the zero byte inside.
    QByteArray bytes("\x7f" "ELF\x02\x01\x01\x00" "AI\x02", 11);
    bytes.append(QByteArray(64 - bytes.size(), '\0'));
    return bytes + payload;
}

QString FakeUpdateFeed::digest(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace Tavrel::Tools
