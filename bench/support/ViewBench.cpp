/*
 * Runs the program's whole window inside the benchmark's own process and holds the helpers that
 * wait, time and fetch around it. start() builds the app, loads its QML, makes the services, adds
 * a profile for the given server, connects, and returns once the host page is up and its frame is
 * not busy. The program's coroutines are run to their end by drive(), and conditions are awaited
 * by spinUntil(); both keep this thread's event loop turning, so the window goes on working
 * meanwhile. The destructor saves the profile before it takes the engine and then the app down.
 */
#include "bench/support/ViewBench.h"

#include "bench/support/ViewPlatform.h"

#include "Shared/Providers/ArchivesProvider.h"
#include "Shared/Services/IEntryPoint.h"
#include "Shared/Services/ISettingsStorageService.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/ServiceCollection.h"
#include "Shared/Services/ServiceProvider.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/StubUpdatesService.h"
#include "Shared/ViewModels/LoadingPageViewModel.h"
#include "Desktop/StartupOptions.h"
#include "Ui/App.h"
#include "Ui/Init.h"
#include "Ui/Services/DesktopImageProcessingService.h"
#include "Ui/Services/DesktopPlatformService.h"
#include "Ui/StyleSetup.h"
#include "Ui/Views/Page.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QQmlApplicationEngine>
#include <QRect>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentMap>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>

// The QML module is linked in statically: without this reference the linker may drop the plugin,
// and the engine would not find the module's types.
Q_IMPORT_QML_PLUGIN(Tavrel_UiPlugin)

namespace Tavrel::Bench {

namespace {

// Adds nothing to the interface; it is there because earlyInit() is handed an entry point.
class BenchEntryPoint : public Shared::Services::IEntryPoint
{
};

// Searches depth first, an item before its children, and stops at the first match. It follows the
// visual tree (childItems), not QObject ownership, so an item is found where it is shown, whoever
// owns it.
QQuickItem *findIn(QQuickItem *root, const QString &objectName)
{
    if (!root)
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    const auto children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findIn(child, objectName))
            return found;
    }
    return nullptr;
}

} // namespace

Tools::FakeLanraragiServer::Options scanLibrary(int archives, int minPages, int maxPages)
{
    Tools::FakeLanraragiServer::Options options;
    options.library.seed = 7;
    options.library.archives = archives;
    options.library.minPages = minPages;
    options.library.maxPages = maxPages;
    // 1155 × 1732 is 2.0 megapixels, twice each side 8.0.
    options.files.pageSize = QSize(1155, 1732);
    options.files.largestPageSize = QSize(2310, 3464);
    options.files.grain = true;
    options.files.formats = {Tools::FakePageFormat::Jpeg};
    options.files.sizeJitterPercent = 0;
    options.files.spreadPercent = 0;
    // The LL keeps the product in 64 bits: 3 GiB is 3221225472, past the 2147483647 an int holds.
    options.files.cacheBytes = 3LL * 1024 * 1024 * 1024;
    options.settings.archivesPerPage = 200;
    options.latency = NetworkLatency;
    return options;
}

// Lists the work first, then spreads it over the global thread pool and blocks until the last job
// is done. An archive of 30 pages makes 31 jobs, its cover and its pages, or just the cover when
// `pages` is false. The jobs share one builder and call it from several threads at once, so its
// thumbnailBytes() and pageBytes() have to allow that.
void makeFiles(Tools::FakeLanraragiServer &server, const QList<Tools::FakeArchive> &archives, bool pages)
{
    struct Job
    {
        Tools::FakeArchive archive;
        std::optional<Tools::FakePage> page;
    };
    QList<Job> jobs;
    for (const Tools::FakeArchive &archive : archives) {
        jobs.append({archive, std::nullopt});
        if (!pages)
            continue;
        for (const Tools::FakePage &page : server.files().pages(archive))
            jobs.append({archive, page});
    }
    Tools::FakeArchiveBuilder &files = server.files();
    QtConcurrent::blockingMap(jobs, [&files](const Job &job) {
        if (job.page)
            (void)files.pageBytes(job.archive, *job.page);
        else
            (void)files.thumbnailBytes(job.archive, job.archive.thumbnailPage);
    });
}

// Takes its own copy, so sorting leaves the caller's order alone. An even count gives the mean of
// the two middle values: 4, 1, 3, 2 gives 2.5. No values give 0, which looks the same as a
// measured 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void printBar(const char *name, double value, const char *goal)
{
    std::printf("bar: %s = %.2f (goal %s)\n", name, value, goal);
    // Into a pipe stdout is buffered in blocks; the flush hands each line on as soon as it is
    // measured.
    std::fflush(stdout);
}

void drive(QCoro::Task<> task)
{
    QEventLoop loop;
    bool done = false;
    // The lambda captures nothing and takes all it needs as parameters, which are kept in the
    // coroutine's frame across its suspensions.
    auto finishing = [](QCoro::Task<> inner, bool *flag, QEventLoop *quit) -> QCoro::Task<> {
        co_await std::move(inner);
        *flag = true;
        quit->quit();
    }(std::move(task), &done, &loop);
    // A task that never suspends has finished by now, and its quit() reached a loop that was not
    // running and was lost. Entering exec() then would wait forever.
    if (!done)
        loop.exec();
}

// The condition is tested before the deadline, so one that already holds gives true even with a
// time-out of 0. After that it is tested again on each tick, on this thread, so `done` should be
// cheap.
bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    // Sleeps until the next event (or a millisecond): a busy loop would take a core from the program it times.
    // Times are taken where the events arrive, so the wait costs no precision.
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    tick.start();
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        loop.exec();
    }
    return true;
}

// `work` has to run this thread's event loop itself, or no tick is counted and the result is 0.
// The timer's own 1 ms is taken off the longest gap: ticks 17 ms apart give 16, and a gap under 1
// ms is held at 0.
double longestUiBlockMs(const std::function<void()> &work)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    ticks.start();
    work();
    ticks.stop();
    return std::max(0.0, double(longest) / 1e6 - 1);
}

QCoro::Task<QByteArray> fetchPage(QString path)
{
    const std::optional<QByteArray> bytes = co_await Shared::Providers::ArchivesProvider::getImage(path);
    // A failed request and an empty reply both come out as empty bytes.
    co_return bytes.value_or(QByteArray());
}

QCoro::Task<QImage> decodePage(QByteArray bytes, QSize decodeSize)
{
    // Lives in the coroutine's frame, so it outlasts the wait for the decoding.
    Ui::Services::DesktopImageProcessingService images;
    co_return co_await images.byteToBitmap(std::move(bytes), decodeSize);
}

QCoro::Task<std::optional<QByteArray>> fetchThumbnail(QString id)
{
    const auto reply = co_await Shared::Providers::ArchivesProvider::getThumbnail(id, 0);
    // Either the reply itself or the data in it can be missing; both count as no thumbnail.
    if (!reply || !reply->data)
        co_return std::nullopt;
    co_return *reply->data;
}

void useFreshHome()
{
    // Static, so the folder lasts until the process exits and is then removed; a second call sets
    // the same paths again. The XDG variables are set too, since inherited ones would win over
    // HOME.
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tavrel-bench-XXXXXX"));
    const QByteArray path = QFile::encodeName(home.path());
    qputenv("HOME", path);
    qputenv("XDG_DATA_HOME", path + "/.local/share");
    qputenv("XDG_CONFIG_HOME", path + "/.config");
    qputenv("XDG_CACHE_HOME", path + "/.cache");
    qputenv("XDG_STATE_HOME", path + "/.local/state");
    qputenv("XDG_RUNTIME_DIR", path + "/.runtime");
    QDir(home.path()).mkpath(QStringLiteral(".runtime"));
    // The XDG rules want the runtime folder open to its owner alone (0700), and Qt checks this.
    QFile::setPermissions(home.path() + QStringLiteral("/.runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The engine is declared last, so it is destroyed before the app by default as well.
struct ProgramWindow::State
{
    std::unique_ptr<Ui::App> app;
    std::unique_ptr<QQmlApplicationEngine> engine;
};

ProgramWindow::ProgramWindow()
    : m_state(std::make_unique<State>())
{
}

ProgramWindow::~ProgramWindow()
{
    // The save comes first, while the services and the app still stand. There may be no settings
    // service to resolve, and then nothing is saved.
    if (auto settings = Shared::Services::Service::resolve<Shared::Services::SettingsService>())
        drive(settings->flushProfileSave());
    m_state->engine.reset();
    m_state->app.reset();
}

bool ProgramWindow::start(Tools::FakeLanraragiServer &server, QSize size)
{
    return start(server.baseUrl(), server.apiKey(), size);
}

bool ProgramWindow::start(const QUrl &baseUrl, const QString &apiKey, QSize size,
                          const std::function<void()> &beforeConnecting)
{
    using namespace Shared::Services;
    // As the program chooses: OpenGL where a context can be made, else drawing in software.
    const bool software = Ui::Desktop::StartupOptions::chooseRenderer(QProcessEnvironment::systemEnvironment(),
                                                                  &Ui::Desktop::StartupOptions::openGlWorks)
        == Ui::Desktop::StartupOptions::Renderer::Software;
    // Has to come before the first window's scene graph is set up; later calls have no effect.
    if (software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    Ui::Init::earlyInit(std::make_shared<BenchEntryPoint>(), [](ServiceCollection &services) {
        // Nothing leaves the machine.
        services.replaceSingleton<UpdatesService>([](ServiceProvider &provider) {
            return std::make_shared<StubUpdatesService>(provider.resolve<PlatformService>(),
                                                        provider.resolve<ISettingsStorageService>());
        });
    });
    m_state->app = std::make_unique<Ui::App>();
    m_state->app->initialize();
    Ui::Style::use();
    m_state->engine = std::make_unique<QQmlApplicationEngine>();
    if (!m_state->app->onFrameworkInitializationCompleted(*m_state->engine) || !window()) {
        std::fprintf(stderr, "the program's window did not load\n");
        return false;
    }
    // At the screen's corner: with no window manager the window stays where it is put, and a window grown as
    // tall as the screen is then all on it.
    window()->setGeometry(QRect(QPoint(0, 0), size));
    drive(Service::initServices());
    if (beforeConnecting)
        beforeConnecting();
    auto settings = Service::resolve<SettingsService>();
    settings->setProfile(settings->addProfile(QStringLiteral("Bench"), baseUrl.toString(), apiKey, false));
    drive(Service::resolve<Shared::ViewModels::LoadingPageViewModel>()->connect());
    // The end of connect() is not taken as proof that the page is up: its name is polled for up to
    // the default 30 s.
    if (!spinUntil([this] { return currentPageName() == QLatin1String("HostTabPage"); })) {
        std::fprintf(stderr, "the host page never showed (showing %s)\n", qPrintable(currentPageName()));
        return false;
    }
    // Looked up once, now that the host page is there. A missing frame keeps the condition false,
    // so start() fails after the time-out instead of reading through null. A frame without a
    // `busy` property counts as not busy.
    QQuickItem *frame = find(QStringLiteral("FrameContent"));
    if (!spinUntil([frame] { return frame && !frame->property("busy").toBool(); }))
        return false;
    ViewPlatform::reportRenderer(window());
    return true;
}

QQuickWindow *ProgramWindow::window() const
{
    return m_state->app ? m_state->app->mainWindow() : nullptr;
}

QQmlEngine *ProgramWindow::engine() const
{
    return m_state->engine.get();
}

QQuickItem *ProgramWindow::find(const QString &objectName) const
{
    return window() ? findIn(window()->contentItem(), objectName) : nullptr;
}

QString ProgramWindow::currentPageName() const
{
    // An empty name stands for no desktop platform service or no page yet; it equals no page's
    // name, so a caller polling for one goes on waiting.
    auto platform = std::dynamic_pointer_cast<Ui::Services::DesktopPlatformService>(
        Shared::Services::Service::resolve<Shared::Services::PlatformService>());
    Ui::Views::Page *page = platform ? platform->currentPage() : nullptr;
    return page ? page->name() : QString();
}

} // namespace Tavrel::Bench
