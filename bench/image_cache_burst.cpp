// A burst of 2 000 page images through the page cache, as a fast scroll through a long strip does, fetched from
// the in-process fake server twenty at a time. Two bursts: pages of 1 MiB, where the memory limit (512 MiB) is
// what binds, and pages of 64 KiB, where the entry count (1 000) binds. The cache's own figures are sampled after
// every page; the process's resident memory is read from the kernel's high-water mark, reset before each burst,
// so what the burst costs is measured against what the process held before it.
#include "Shared/Models/ServerProfile.h"
#include "Shared/Services/ApiService.h"
#include "Shared/Services/IFilesService.h"
#include "Shared/Services/ImageProcessingService.h"
#include "Shared/Services/ImagesService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/StubFilesService.h"
#include "Shared/Services/StubSettingsStorageService.h"
#include "tools/FakeServer/FakeHttpServer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using namespace Tavrel::Shared;
using namespace Tavrel::Shared::Services;
using namespace Tavrel::Tools;

namespace {

constexpr int PageCount = 2000;
// Twice the connections, so the client always has the next request queued.
constexpr int InFlight = 40;
constexpr qint64 MiB = 1024 * 1024;

// Kibibytes from /proc/self/status ("VmRSS", "VmHWM").
qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Makes the high-water mark start again from the current resident size.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

class LibraryImageProcessing : public ImageProcessingService
{
public:
    QCoro::Task<> init() override { co_return; }
    QCoro::Task<QImage> byteToBitmap(QByteArray bytes, QSize decodeSize) override
    {
        co_return decode(bytes, decodeSize);
    }
};

struct Peaks
{
    qsizetype entries = 0;
    qint64 bytes = 0;
    int arrived = 0;
};

// One view's page: the bytes are dropped at once, as a view that decoded them would.
QCoro::Task<> onePage(ImagesService &images, QString path, Peaks *peaks)
{
    const std::optional<QByteArray> bytes = co_await images.getImageCached(path);
    peaks->arrived += bytes ? 1 : 0;
    peaks->entries = std::max(peaks->entries, images.pageCache().count());
    peaks->bytes = std::max(peaks->bytes, images.pageCache().totalSize());
}

QCoro::Task<> burst(ImagesService &images, QString prefix, Peaks *peaks)
{
    for (int first = 0; first < PageCount; first += InFlight) {
        std::vector<QCoro::Task<>> wave;
        for (int i = first; i < std::min(PageCount, first + InFlight); ++i)
            wave.push_back(onePage(images, prefix + QString::number(i), peaks));
        for (QCoro::Task<> &task : wave)
            co_await std::move(task);
    }
}

void drive(QCoro::Task<> task)
{
    QEventLoop loop;
    bool done = false;
    auto finish = [](QCoro::Task<> inner, bool *flag, QEventLoop *l) -> QCoro::Task<> {
        co_await std::move(inner);
        *flag = true;
        l->quit();
    };
    QCoro::Task<> finishing = finish(std::move(task), &done, &loop);
    if (!done)
        loop.exec();
}

struct BurstResult
{
    Peaks peaks;
    double rssGrowthMiB = 0;
    double seconds = 0;
};

BurstResult run(ImagesService &images, const QString &prefix)
{
    images.pageCache().clear();
    BurstResult result;
    const qint64 before = statusKiB("VmRSS");
    resetPeak();
    QElapsedTimer clock;
    clock.start();
    drive(burst(images, prefix, &result.peaks));
    result.seconds = double(clock.nsecsElapsed()) / 1e9;
    result.rssGrowthMiB = double(statusKiB("VmHWM") - before) / 1024.0;
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    FakeHttpServer server;
    if (!server.start()) {
        std::fprintf(stderr, "the fake server could not listen\n");
        return 1;
    }
    // Pages that differ from each other, of the burst's size.
    const auto pages = [](qint64 size) {
        return [size](const FakeRequest &request) {
            const int n = request.params.value(QStringLiteral("n")).toInt();
            return FakeResponse::bytes(QByteArray(size, char('a' + n % 26)), "image/jpeg");
        };
    };
    server.route("GET", QStringLiteral("/large/{n}"), pages(MiB));
    server.route("GET", QStringLiteral("/small/{n}"), pages(64 * 1024));

    auto settings = std::make_shared<SettingsService>(std::make_shared<StubSettingsStorageService>(), nullptr, nullptr);
    auto api = std::make_shared<ApiService>(settings);
    Service::buildServices([&](ServiceCollection &services) {
        services.replaceSingleton<SettingsService>(settings);
        services.replaceSingleton<ApiService>(api);
    });
    auto profile =
        std::make_shared<Models::ServerProfile>(QStringLiteral("Bench"), server.baseUrl().toString(), QString(), false);
    settings->setProfile(profile);
    api->refreshSettings(*profile, QStringLiteral("en"));

    auto images = std::make_shared<ImagesService>(std::make_shared<StubFilesService>(),
                                                  std::make_shared<LibraryImageProcessing>());
    const ImagesService::BytesCache::Options limits = ImagesService::pageCacheOptions();

    const BurstResult large = run(*images, QStringLiteral("/large/"));
    const BurstResult small = run(*images, QStringLiteral("/small/"));
    for (const auto &[name, r] : {std::pair{"1 MiB pages", large}, std::pair{"64 KiB pages", small}}) {
        std::printf("%s: %d of %d arrived in %.2f s; peak %lld entries, %.1f MiB counted; resident growth %.1f MiB\n",
                    name, r.peaks.arrived, PageCount, r.seconds, static_cast<long long>(r.peaks.entries),
                    double(r.peaks.bytes) / MiB, r.rssGrowthMiB);
    }
    if (large.peaks.arrived != PageCount || small.peaks.arrived != PageCount) {
        std::fprintf(stderr, "not every page arrived\n");
        return 1;
    }

    const qsizetype peakEntries = std::max(large.peaks.entries, small.peaks.entries);
    std::printf("bar: page_cache_peak_entries = %lld (goal <= %lld)\n", static_cast<long long>(peakEntries),
                static_cast<long long>(limits.capacity));
    std::printf("bar: page_cache_peak_mib = %.1f (goal <= %lld)\n", double(large.peaks.bytes) / MiB,
                static_cast<long long>(limits.memoryLimit / MiB));
    // What the process grows by against the counted limit: the limit itself, plus the pages still on their way
    // (a wave of them, on both ends of the loopback) and the allocator's slack, which a quarter covers.
    const double growth = std::max(large.rssGrowthMiB, small.rssGrowthMiB);
    std::printf("peak resident growth over a burst: %.1f MiB\n", growth);
    std::printf("bar: page_burst_resident_vs_limit = %.2f (goal <= 1.25)\n",
                growth / double(limits.memoryLimit / MiB));

    images.reset();
    api.reset();
    Service::resetForTesting();
    return 0;
}
