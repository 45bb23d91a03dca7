// Loading the library's archive index from the profile's cache files, as a reload within a day does: the server's
// information and bookmark link from the in-process fake server, the three files read through a files service,
// decoded on a worker and put in place. Against it, in turns in the same run, the JSON layer decoding the same
// bytes alone. 50 000 archives of the fake server's generated library; the bar is the median of the rounds' ratios.
#include "Shared/Extensions/PoolTask.h"
#include "Shared/Json/Json.h"
#include "Shared/Models/Main/Archive.h"
#include "Shared/Models/Main/TagStats.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Providers/ServerProvider.h"
#include "Shared/Services/ApiService.h"
#include "Shared/Services/ArchivesService.h"
#include "Shared/Services/ControlFlags.h"
#include "Shared/Services/FileAccessError.h"
#include "Shared/Services/IFilesService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/ServiceCollection.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/StubSettingsStorageService.h"
#include "tools/FakeServer/FakeLanraragiServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFuture>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

using namespace Tavrel::Shared;
using Extensions::PoolTask;
using Services::ArchivesService;

namespace {

// Sizes the generated library and is also the count that the fill, each decode and each reload are
// checked against.
constexpr int ArchiveCount = 50000;
constexpr int Rounds = 11;

// Whole-file reads and atomic writes on the thread pool under one folder: what the desktop's files service does.
class BenchFilesService : public Services::IFilesService
{
public:
    // Nothing here resolves paths against this folder: reads and writes take the path they are
    // given, and the folder is only handed out by the two getters below.
    explicit BenchFilesService(QString folder) : m_folder(std::move(folder)) {}

    // Both getters return the one temporary folder, so files land there whichever of the two a
    // caller builds its path from.
    QString localFolder() const override { return m_folder; }
    QString roamingFolder() const override { return m_folder; }

    QCoro::Task<QString> readFile(QString path) override
    {
        // The path is copied into the task because it runs on another thread, and the coroutine
        // still needs its own copy for the error. The flag in the pair tells a file that can't be
        // opened from one that is just empty.
        QFuture<std::pair<QString, bool>> read = PoolTask::run([path] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return std::pair(QString(), false);
            return std::pair(QString::fromUtf8(file.readAll()), true);
        });
        std::pair<QString, bool> result = co_await read;
        if (!result.second)
            throw Services::FileAccessError(path, QStringLiteral("cannot be read"));
        co_return std::move(result.first);
    }

    QCoro::Task<QByteArray> readFileBytes(QString path) override
    {
        // Same scheme as readFile, but the bytes go back as read, with no conversion to UTF-16.
        QFuture<std::pair<QByteArray, bool>> read = PoolTask::run([path] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return std::pair(QByteArray(), false);
            return std::pair(file.readAll(), true);
        });
        std::pair<QByteArray, bool> result = co_await read;
        if (!result.second)
            throw Services::FileAccessError(path, QStringLiteral("cannot be read"));
        co_return std::move(result.first);
    }

    // The mode is passed along, but writeFileBytes ignores it: each write replaces the whole file.
    QCoro::Task<> writeFile(QString path, QString text, Services::FileMode mode) override
    {
        co_await writeFileBytes(std::move(path), text.toUtf8(), mode);
    }

    QCoro::Task<> writeFileBytes(QString path, QByteArray bytes, Services::FileMode) override
    {
        QFuture<bool> write = PoolTask::run([path, bytes = std::move(bytes)] {
            // QSaveFile doesn't create missing parent folders. The result isn't looked at here,
            // since a folder that could not be made shows up as a failed open below.
            QDir().mkpath(QFileInfo(path).absolutePath());
            QSaveFile file(path);
            // The order matters: commit() is reached only after a complete write. After a short
            // write the QSaveFile is destroyed uncommitted, which drops its temporary file and
            // leaves the earlier file as it was.
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
        });
        const bool written = co_await write;
        if (!written)
            throw Services::FileAccessError(path, QStringLiteral("cannot be written"));
    }

private:
    QString m_folder;
};

// Lets plain code such as main wait for a coroutine: a small driver coroutine awaits the task,
// stores its value and ends a local event loop, which meanwhile delivers the network replies and
// finished futures the task waits for.
template<typename T>
T runOnLoop(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    // The lambda captures nothing and gets all it needs as parameters. Those are kept in the
    // coroutine's frame, while the lambda object itself is gone at the end of this statement, so
    // captures would dangle after the first suspension.
    auto driver = [](QCoro::Task<T> inner, std::optional<T> *out, QEventLoop *l) -> QCoro::Task<> {
        *out = co_await std::move(inner);
        l->quit();
    }(std::move(task), &result, &loop);
    // A task that never suspends has finished by now, and its quit() came before the loop ran and
    // so had no effect. Entering exec() then would wait forever.
    if (!result)
        loop.exec();
    return std::move(*result);
}

// The same for a task without a value, with a flag in place of the optional.
void runOnLoop(QCoro::Task<> task)
{
    QEventLoop loop;
    bool done = false;
    auto driver = [](QCoro::Task<> inner, bool *finished, QEventLoop *l) -> QCoro::Task<> {
        co_await std::move(inner);
        *finished = true;
        l->quit();
    }(std::move(task), &done, &loop);
    if (!done)
        loop.exec();
}

// A null index is the sign of a failed decode.
struct Decoded
{
    std::shared_ptr<ArchivesService::Index> index;
    QList<Models::Main::TagStats> tags;
    QStringList namespaces;
};

// Runs wholly on the calling thread and touches no file, so its time is that of the JSON layer
// alone. All three results are checked before any is taken: one bad input gives back an empty
// Decoded, not a partly filled one.
Decoded decodeAlone(const QByteArray &index, const QByteArray &tags, const QByteArray &namespaces)
{
    Decoded decoded;
    auto indexResult = Json::read<ArchivesService::Index>(index);
    auto tagsResult = Json::read<QList<Models::Main::TagStats>>(tags);
    auto namespacesResult = Json::read<QStringList>(namespaces);
    if (!indexResult.ok() || !tagsResult.ok() || !namespacesResult.ok())
        return decoded;
    decoded.index = std::make_shared<ArchivesService::Index>(indexResult.take());
    decoded.tags = tagsResult.take();
    decoded.namespaces = namespacesResult.take();
    return decoded;
}

// A file that can't be opened gives an empty array, the same as an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using Clock = std::chrono::steady_clock;

// Takes a copy, so sorting leaves the caller's rounds in order. With 11 values it returns the
// sixth smallest, values[5]; for 1, 2, 4, 8 it returns (2 + 4) / 2 = 3. The list must not be
// empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Declared before the services that write into it, so the folder is removed only after they
    // are gone.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }

    Tavrel::Tools::FakeLanraragiServer::Options options;
    options.library.seed = 5;
    options.library.archives = ArchiveCount;
    options.library.minPages = 10;
    options.library.maxPages = 300;
    Tavrel::Tools::FakeLanraragiServer server(options);
    if (!server.start()) {
        std::fprintf(stderr, "the fake server did not start\n");
        return 1;
    }

    auto files = std::make_shared<BenchFilesService>(home.path());
    auto storage = std::make_shared<Services::StubSettingsStorageService>();
    auto settings = std::make_shared<Services::SettingsService>(storage, files, nullptr);
    auto api = std::make_shared<Services::ApiService>(settings);
    // Code that asks the container gets the same settings and client that are handed to the
    // archives service directly below.
    Services::Service::buildServices([&](Services::ServiceCollection &services) {
        services.replaceSingleton<Services::SettingsService>(settings);
        services.replaceSingleton<Services::ApiService>(api);
    });
    auto profile = std::make_shared<Models::ServerProfile>(QStringLiteral("Bench"), server.baseUrl().toString(),
                                                           server.apiKey(), false);
    settings->setProfile(profile);
    // Has to succeed before the first request, which is the server information just below.
    if (!api->refreshSettings(*profile, QStringLiteral("en"))) {
        std::fprintf(stderr, "no client\n");
        return 1;
    }
    const std::optional<Models::Main::ServerInfo> info = runOnLoop(Providers::ServerProvider::getServerInfo());
    if (!info) {
        std::fprintf(stderr, "no server information\n");
        return 1;
    }
    api->setServerInfo(*info);
    api->controlFlags()->check(*info);

    // A failed round sets this and leaves the loop, so the run still gets to the reset at the end.
    int status = 0;
    {
        // The enclosing block destroys this service before the container is reset.
        ArchivesService archives(files, storage, settings, nullptr, api);
        // The service's clock stands still, so the cache files don't age between the fill and the
        // last round, however long the run takes.
        const qint64 now = 1800000000;
        archives.setClock([now] { return now; });
        // Fills the cache files from the server, as the day's first reload does.
        runOnLoop(archives.reloadArchives(true));
        // The three files are read once, here, so the timed decodes work from memory.
        const QString folder = *archives.cacheFolder(profile->uid());
        const QByteArray indexBytes = fileBytes(folder + QLatin1Char('/') + ArchivesService::indexFileName());
        const QByteArray tagsBytes = fileBytes(folder + QLatin1Char('/') + ArchivesService::tagsFileName());
        const QByteArray namespacesBytes = fileBytes(folder + QLatin1Char('/') + ArchivesService::namespacesFileName());
        // The fill's own outcome shows only here, as a wrong count or a missing index file. The
        // tags and namespaces are first checked by the decode in round one.
        if (archives.archives()->size() != ArchiveCount || indexBytes.isEmpty()) {
            std::fprintf(stderr, "the cache was not filled\n");
            return 1;
        }
        std::printf("index cache: %d archives, %.1f MB index, %lld tags\n", ArchiveCount,
                    double(indexBytes.size()) / 1e6, static_cast<long long>(archives.tagStats().size()));

        // Each round times the decode and then the load, back to back, so that both meet the same machine; the
        // bar is the median of the rounds' ratios, which a burst of other work in one round does not move.
        std::vector<double> decodeTimes;
        std::vector<double> loadTimes;
        std::vector<double> ratios;
        Decoded held;
        for (int round = 0; round < Rounds; ++round) {
            // What the decode made last round is dropped outside its timing; the reload frees its old index on a
            // worker once the new one is in place, and that is given time to end before anything is timed again.
            QThread::msleep(250);
            auto start = Clock::now();
            Decoded fresh = decodeAlone(indexBytes, tagsBytes, namespacesBytes);
            const double decodeTime = secondsSince(start);
            // Releases the previous round's index, after decodeTime has been taken.
            held = std::move(fresh);
            if (!held.index || held.index->size() != ArchiveCount) {
                std::fprintf(stderr, "the bytes did not decode\n");
                status = 1;
                break;
            }

            // Without this the log would still hold the fill's own request for the archive list,
            // and the check after the load would take it for this round's.
            server.http().clearRequestLog();
            QThread::msleep(250);
            start = Clock::now();
            // With false the reload may use the cache files, where the fill above passed true.
            runOnLoop(archives.reloadArchives(false));
            const double loadTime = secondsSince(start);
            const QList<Tavrel::Tools::FakeRequest> log = server.http().requestLog();
            // Only the archive list counts as a miss; other requests are expected even when the
            // index comes from the files.
            const bool fromServer = std::any_of(log.cbegin(), log.cend(), [](const Tavrel::Tools::FakeRequest &r) {
                return r.path == QStringLiteral("/api/archives");
            });
            // The count alone would not do, as a reload from the server gives the same number of
            // archives.
            if (archives.archives()->size() != ArchiveCount || fromServer) {
                std::fprintf(stderr, "the reload did not come from the cache files\n");
                status = 1;
                break;
            }
            // Reached only when both checks passed, so the three lists stay equally long.
            decodeTimes.push_back(decodeTime);
            loadTimes.push_back(loadTime);
            // For example, a decode of 200 ms and a load of 260 ms give 1.3.
            ratios.push_back(loadTime / decodeTime);
        }
        // After a failed round the lists may be empty, and neither median nor min_element could
        // then be used.
        if (status == 0) {
            std::printf("decode alone: median %.1f ms, fastest %.1f ms; load from the cache files: median %.1f ms, "
                        "fastest %.1f ms (%d rounds)\n",
                        median(decodeTimes) * 1e3, *std::min_element(decodeTimes.cbegin(), decodeTimes.cend()) * 1e3,
                        median(loadTimes) * 1e3, *std::min_element(loadTimes.cbegin(), loadTimes.cend()) * 1e3,
                        Rounds);
            // The goal is only printed: a ratio above it does not change the exit status.
            std::printf("bar: index_cache_load_vs_decode = %.2f (goal <= 1.5)\n", median(ratios));
        }
    }
    Services::Service::resetForTesting();
    return status;
}
