// 200 archive thumbnails asked for at once, as a library page of cards does, from the in-process fake server that
// takes 20 ms over every thumbnail reply. With 20 connections that is ten rounds: 200 ms is the best a client can
// do. Each thumbnail takes the whole road: its key's lock, the request, the memory cache, its cache file queued to be
// written behind it. Every round starts cold: a new client (no open connections), a new service, an empty folder.
// Beside it, in the same run, the same 200 requests through the endpoint alone show what the caches add.
#include "bench/support/Covers.h"

#include "Shared/Models/ServerProfile.h"
#include "Shared/Providers/ArchivesProvider.h"
#include "Shared/Services/ApiService.h"
#include "Shared/Services/IFilesService.h"
#include "Shared/Services/ImageProcessingService.h"
#include "Shared/Services/ImagesService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/StubSettingsStorageService.h"
#include "tools/FakeServer/FakeLanraragiServer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using namespace Tavrel::Shared;
using namespace Tavrel::Shared::Services;
using namespace Tavrel::Tools;
using namespace std::chrono_literals;

namespace {

constexpr int ThumbnailCount = 200;
constexpr int Connections = 20;
constexpr auto Latency = 20ms;
constexpr double IdealSeconds = double(ThumbnailCount) / Connections * 0.020;

class FolderFiles : public IFilesService
{
public:
    explicit FolderFiles(QString folder) : m_folder(std::move(folder)) {}
    [[nodiscard]] QString localFolder() const override { return m_folder; }
    [[nodiscard]] QString roamingFolder() const override { return m_folder; }
    QCoro::Task<QString> readFile(QString) override { co_return QString(); }
    QCoro::Task<> writeFile(QString, QString, FileMode) override { co_return; }

private:
    QString m_folder;
};

class LibraryImageProcessing : public ImageProcessingService
{
public:
    QCoro::Task<> init() override { co_return; }
    QCoro::Task<QImage> byteToBitmap(QByteArray bytes, QSize decodeSize) override
    {
        co_return decode(bytes, decodeSize);
    }
};

QCoro::Task<> finish(QCoro::Task<int> task, std::optional<int> *out, QEventLoop *loop)
{
    *out = co_await std::move(task);
    loop->quit();
}

int drive(QCoro::Task<int> task)
{
    QEventLoop loop;
    std::optional<int> out;
    QCoro::Task<> finishing = finish(std::move(task), &out, &loop);
    if (!out)
        loop.exec();
    return *out;
}

QCoro::Task<int> throughTheEndpoint(QStringList ids)
{
    std::vector<QCoro::Task<std::optional<Models::Main::ThumbnailRequest>>> asking;
    asking.reserve(ids.size());
    for (const QString &id : ids)
        asking.push_back(Providers::ArchivesProvider::getThumbnail(id, 0));
    int arrived = 0;
    for (auto &task : asking) {
        const auto reply = co_await std::move(task);
        arrived += reply && reply->data && !reply->data->isEmpty() ? 1 : 0;
    }
    co_return arrived;
}

struct Bench
{
    std::shared_ptr<ApiService> api;
    std::shared_ptr<Models::ServerProfile> profile;
    QStringList ids;
    std::vector<double> serviceSeconds;
    std::vector<double> endpointSeconds;
} g;

void coldClient()
{
    g.api->refreshSettings(*g.profile, QStringLiteral("en"));
}

constexpr int Rounds = 5;

double serviceRound()
{
    QTemporaryDir folder;
    auto images = std::make_shared<ImagesService>(std::make_shared<FolderFiles>(folder.path()),
                                                  std::make_shared<LibraryImageProcessing>());
    coldClient();
    QElapsedTimer clock;
    clock.start();
    const int arrived = drive(Tavrel::Bench::coversThroughTheService(*images, g.ids));
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (arrived != ThumbnailCount)
        return -1;
    return seconds;
}

double endpointRound()
{
    coldClient();
    QElapsedTimer clock;
    clock.start();
    const int arrived = drive(throughTheEndpoint(g.ids));
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (arrived != ThumbnailCount)
        return -1;
    return seconds;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    FakeLanraragiServer::Options options;
    options.library.archives = ThumbnailCount;
    options.library.minPages = 1;
    options.library.maxPages = 2;
    options.files.pageSize = QSize(64, 96);
    FakeLanraragiServer server(options);
    if (!server.start()) {
        std::fprintf(stderr, "the fake server could not listen\n");
        return 1;
    }
    for (const FakeArchive &archive : server.library().archives()) {
        // Covers the server has already made: this measures the fetch, not the server's jobs.
        server.library().updateArchive(archive.id, [](FakeArchive &a) { a.thumbnailReady = true; });
        g.ids.append(archive.id);
    }

    auto settings = std::make_shared<SettingsService>(std::make_shared<StubSettingsStorageService>(), nullptr, nullptr);
    g.api = std::make_shared<ApiService>(settings);
    Service::buildServices([&](ServiceCollection &services) {
        services.replaceSingleton<SettingsService>(settings);
        services.replaceSingleton<ApiService>(g.api);
    });
    g.profile = std::make_shared<Models::ServerProfile>(QStringLiteral("Bench"), server.baseUrl().toString(),
                                                        server.apiKey(), false);
    settings->setProfile(g.profile);

    // The server makes each thumbnail once and keeps it; a first pass does that before anything is timed.
    coldClient();
    if (drive(throughTheEndpoint(g.ids)) != ThumbnailCount) {
        std::fprintf(stderr, "the fake server did not serve every thumbnail\n");
        return 1;
    }
    Fault slow;
    slow.delay = Latency;
    server.http().addFault("GET", QStringLiteral("/api/archives/{id}/thumbnail"), slow);
    server.http().resetStats();

    // Side by side, in turns, so that a slow moment of the machine falls on both.
    for (int round = 0; round < Rounds; ++round) {
        const double service = serviceRound();
        const double endpoint = endpointRound();
        if (service < 0 || endpoint < 0) {
            std::fprintf(stderr, "not every thumbnail arrived\n");
            return 1;
        }
        g.serviceSeconds.push_back(service);
        g.endpointSeconds.push_back(endpoint);
        std::printf("round %d: through the service %.1f ms, the endpoint alone %.1f ms\n", round + 1, service * 1e3,
                    endpoint * 1e3);
    }
    std::printf("most requests in flight at once: %d\n", server.http().stats().peakInFlightRequests);

    const double worst = *std::max_element(g.serviceSeconds.begin(), g.serviceSeconds.end());
    std::printf("thumbnails through the service: median %.1f ms, worst %.1f ms; the endpoint alone: median %.1f ms; "
                "ideal %.0f ms\n",
                median(g.serviceSeconds) * 1e3, worst * 1e3, median(g.endpointSeconds) * 1e3, IdealSeconds * 1e3);
    // The median round: one slow moment of a busy machine is not the client's.
    std::printf("bar: thumbnails_200_vs_ideal = %.2f (goal <= 1.5)\n", median(g.serviceSeconds) / IdealSeconds);
    std::printf("bar: thumbnails_200_service_vs_endpoint = %.2f (goal <= 1.2)\n",
                median(g.serviceSeconds) / median(g.endpointSeconds));

    g.api.reset();
    Service::resetForTesting();
    return 0;
}
