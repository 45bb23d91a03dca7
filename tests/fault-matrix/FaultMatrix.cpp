// Every call the program makes to a server, against every way a server or the road to it can fail: each call must
// end, tell the user once (or stay silent where its callers tell), keep the process's memory bounded, and work
// again once the server is healthy. Ends with "bar: fault_matrix_failures = N (goal == 0)".

#include "Shared/Messages/ShowNotification.h"
#include "Shared/Models/Main/Archive.h"
#include "Shared/Models/Main/ArchiveImages.h"
#include "Shared/Models/Main/ArchiveSearch.h"
#include "Shared/Models/Main/Category.h"
#include "Shared/Models/Main/CategoryId.h"
#include "Shared/Models/Main/DeleteArchiveResult.h"
#include "Shared/Models/Main/MinionJob.h"
#include "Shared/Models/Main/MinionStatus.h"
#include "Shared/Models/Main/Plugin.h"
#include "Shared/Models/Main/ShinobuRescan.h"
#include "Shared/Models/Main/ShinobuStatus.h"
#include "Shared/Models/Main/TagStats.h"
#include "Shared/Models/Main/TankoubonsItem.h"
#include "Shared/Models/Main/UsePluginResult.h"
#include "Shared/Providers/ArchivesProvider.h"
#include "Shared/Providers/CategoriesProvider.h"
#include "Shared/Providers/DatabaseProvider.h"
#include "Shared/Providers/SearchProvider.h"
#include "Shared/Providers/ServerProvider.h"
#include "Shared/Providers/ShinobuProvider.h"
#include "Shared/Providers/TankoubonsProvider.h"
#include "tests/Shared/Providers/ProvidersFixture.h"
#include "tests/fault-matrix/FaultForms.h"

#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Tavrel::Shared;
using namespace Tavrel::Shared::Models::Main;
using namespace Tavrel::Shared::Providers;
using namespace Tavrel::Tools;
using namespace Tavrel::Testing;
using namespace Tavrel::Testing::Faults;
using namespace std::chrono_literals;

namespace {

constexpr qint64 MemoryLimit = qint64(1536) * 1024 * 1024;
// Far above the program's own limits (100 s for a whole exchange, 100 s without a byte for a download).
constexpr auto CallLimit = 240s;

// Silent: the callers say what went wrong (or nothing, for images). Download: a 200 body from the server's own
// origin is the file, whatever it holds. Told: every failure is one notification.
enum class Kind { Told, Silent, Download };

struct Endpoint
{
    const char *name;
    Kind kind;
    std::function<QCoro::Task<bool>(FakeLanraragiServer &, QString)> call;
};

template<typename T>
QCoro::Task<bool> yields(QCoro::Task<std::optional<T>> task)
{
    const std::optional<T> result = co_await std::move(task);
    co_return result.has_value();
}

// One entry for each provider method, as the UI calls it.
const std::vector<Endpoint> &endpoints()
{
    using S = FakeLanraragiServer;
    static const std::vector<Endpoint> list{
        {"GetArchives", Kind::Told, [](S &, QString) { return yields(ArchivesProvider::getArchives()); }},
        {"GetArchive", Kind::Told, [](S &, QString id) { return yields(ArchivesProvider::getArchive(id)); }},
        {"GetThumbnail", Kind::Silent, [](S &, QString id) { return yields(ArchivesProvider::getThumbnail(id, 1)); }},
        {"ExtractArchive", Kind::Told, [](S &, QString id) { return yields(ArchivesProvider::extractArchive(id)); }},
        {"DownloadArchive", Kind::Download,
         [](S &, QString id) { return yields(ArchivesProvider::downloadArchive(id)); }},
        {"ClearNewArchive", Kind::Told, [](S &, QString id) { return ArchivesProvider::clearNewArchive(id); }},
        {"UpdateArchive", Kind::Told,
         [](S &, QString id) {
             return ArchivesProvider::updateArchive(id, QStringLiteral("T"), std::nullopt, std::nullopt);
         }},
        {"DeleteArchive", Kind::Told, [](S &, QString id) { return yields(ArchivesProvider::deleteArchive(id)); }},
        {"GetImage", Kind::Silent,
         [](S &server, QString id) { return yields(ArchivesProvider::getImage(pagePath(server, id))); }},
        {"UpdateProgress", Kind::Told, [](S &, QString id) { return ArchivesProvider::updateProgress(id, 1); }},
        {"RegenerateThumbnails", Kind::Told,
         [](S &, QString) { return yields(ArchivesProvider::regenerateThumbnails(false)); }},
        {"GetCategories", Kind::Told, [](S &, QString) { return yields(CategoriesProvider::getCategories()); }},
        {"AddArchiveToCategory", Kind::Told,
         [](S &server, QString id) {
             return CategoriesProvider::addArchiveToCategory(staticCategory(server), id);
         }},
        {"RemoveArchiveFromCategory", Kind::Told,
         [](S &server, QString id) {
             return CategoriesProvider::removeArchiveFromCategory(staticCategory(server), id);
         }},
        {"GetCategory", Kind::Told,
         [](S &server, QString) {
             return yields(CategoriesProvider::getCategory(server.library().categories().first().id));
         }},
        {"GetBookmarkLink", Kind::Told, [](S &, QString) { return yields(CategoriesProvider::getBookmarkLink()); }},
        {"SetBookmarkLink", Kind::Told,
         [](S &server, QString) { return yields(CategoriesProvider::setBookmarkLink(staticCategory(server))); }},
        {"DeleteBookmarkLink", Kind::Told,
         [](S &, QString) { return yields(CategoriesProvider::deleteBookmarkLink()); }},
        {"GetTagStats", Kind::Told, [](S &, QString) { return yields(DatabaseProvider::getTagStats()); }},
        {"BackupJSON", Kind::Download, [](S &, QString) { return yields(DatabaseProvider::backupJSON()); }},
        {"ClearAllNew", Kind::Told, [](S &, QString) { return DatabaseProvider::clearAllNew(); }},
        {"Search", Kind::Told,
         [](S &, QString) {
             return yields(SearchProvider::search(10, 0, QStringLiteral("a"), std::nullopt, false, false,
                                                  QStringLiteral("title"), Models::Order::Ascending));
         }},
        {"DiscardCache", Kind::Told, [](S &, QString) { return SearchProvider::discardCache(); }},
        {"GetServerInfo", Kind::Silent, [](S &, QString) { return yields(ServerProvider::getServerInfo()); }},
        {"GetPlugins", Kind::Told,
         [](S &, QString) { return yields(ServerProvider::getPlugins(PluginType::Metadata)); }},
        {"UsePlugin", Kind::Told,
         [](S &, QString id) {
             return yields(ServerProvider::usePlugin(QStringLiteral("faketagger"), id, std::nullopt));
         }},
        {"GetMinionStatus", Kind::Told, [](S &, QString) { return yields(ServerProvider::getMinionStatus(1)); }},
        {"GetShinobuStatus", Kind::Silent, [](S &, QString) { return yields(ShinobuProvider::getShinobuStatus()); }},
        {"RestartWorker", Kind::Told, [](S &, QString) { return ShinobuProvider::restartWorker(); }},
        {"StopWorker", Kind::Told, [](S &, QString) { return ShinobuProvider::stopWorker(); }},
        {"Rescan", Kind::Told, [](S &, QString) { return yields(ShinobuProvider::rescan()); }},
        {"GetTankoubon", Kind::Told,
         [](S &server, QString) {
             return yields(TankoubonsProvider::getTankoubon(server.library().tankoubons().first().id, 0));
         }},
    };
    return list;
}

// Forms where a reply with status 200 arrives in the end: a download keeps it as the file, image bytes are bytes,
// and a drip of a short reply completes.
bool mayYield(const Endpoint &endpoint, Form form)
{
    if (form == Form::Drip)
        return true;
    if (form == Form::Unauthorized && std::string(endpoint.name) == "GetServerInfo")
        return true; // the stand-in for a refused key
    // A download refuses a redirect to another origin, whose sign-in page would become the file.
    if (form == Form::RedirectElsewhere)
        return endpoint.kind == Kind::Silent;
    const bool body200 = form == Form::NotJson || form == Form::WrongShape || form == Form::Nested100k;
    // A download goes to a file, which may be as large as the server says it is; memory stays bounded all the same.
    if (form == Form::GzipBomb && endpoint.kind == Kind::Download)
        return true;
    return body200 && endpoint.kind != Kind::Told;
}

qint64 peakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// Starts the peak over from the memory in use now.
void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// One call in flight; it is never destroyed while suspended, so a call that does not end is simply left behind.
struct Running
{
    bool done = false;
    bool value = false;
    std::optional<QCoro::Task<void>> driver;
};

// The frame holds its record weakly: the record owns the frame through its driver.
QCoro::Task<void> drive(QCoro::Task<bool> call, std::weak_ptr<Running> record)
{
    const bool value = co_await std::move(call);
    if (const std::shared_ptr<Running> running = record.lock()) {
        running->value = value;
        running->done = true;
    }
}

// Never destroyed: a call left behind holds itself through its own frame, and stays reachable to the end so that
// the leak checker does not take it for lost.
std::vector<std::shared_ptr<Running>> &leftBehind()
{
    static auto *const calls = new std::vector<std::shared_ptr<Running>>;
    return *calls;
}

class FaultMatrix : public ProvidersFixture, public ::testing::WithParamInterface<Form>
{
protected:
    void adjust(FakeLanraragiServer::Options &options) override
    {
        // Two archives for each endpoint: one meets the fault, the other the retry, so no call sees another's
        // side effects.
        options.library.archives = int(endpoints().size()) * 2 + 2;
    }

    void SetUp() override
    {
        ProvidersFixture::SetUp();
        if (HasFatalFailure())
            return;
        const QList<FakeArchive> archives = library().archives();
        for (const FakeArchive &archive : archives)
            library().updateArchive(archive.id, [](FakeArchive &a) { a.pageThumbnails.insert(1); });
        ASSERT_TRUE(m_forms.start());
    }

    QString archiveFor(size_t endpoint, bool retry) const
    {
        return m_server->library().archives().at(qsizetype(endpoint * 2 + (retry ? 1 : 0))).id;
    }

    void arrange(Form form) { m_forms.arrange(server().http(), form); }

    void heal(Form form) { ASSERT_TRUE(m_forms.heal(server().http(), form)); }

    std::shared_ptr<Running> start(size_t endpoint, bool retry)
    {
        auto running = std::make_shared<Running>();
        running->driver = drive(endpoints().at(endpoint).call(server(), archiveFor(endpoint, retry)), running);
        return running;
    }

    // Waits for the calls; one that does not end is left behind and counted as hanging.
    static bool wait(const std::vector<std::shared_ptr<Running>> &calls)
    {
        const bool ended = spinUntil(
            [&calls] { return std::all_of(calls.begin(), calls.end(), [](const auto &c) { return c->done; }); },
            CallLimit);
        for (const auto &call : calls) {
            if (!call->done)
                leftBehind().push_back(call);
        }
        return ended;
    }

    static void record(Form form, const Endpoint &endpoint, const std::string &problem)
    {
        recordCase(form, endpoint.name, problem);
    }

    // What is wrong with one faulted call's outcome; empty when nothing is.
    static std::string judge(const Endpoint &endpoint, Form form, const Running &call, qsizetype shown)
    {
        if (!call.done)
            return "the call did not end";
        if (endpoint.kind == Kind::Silent) {
            if (shown != 0)
                return "a silent call showed " + std::to_string(shown) + " notifications";
            if (call.value && !mayYield(endpoint, form))
                return "yielded a value from a failed reply";
            return {};
        }
        if (call.value) {
            if (!mayYield(endpoint, form))
                return "silent success on a failed reply";
            return shown == 0 ? std::string() : "a value and " + std::to_string(shown) + " notifications";
        }
        return shown == 1 ? std::string() : std::to_string(shown) + " notifications instead of one";
    }

    std::string judgeMemory()
    {
        const qint64 peak = peakMemory();
        if (peak < MemoryLimit)
            return {};
        return "memory peaked at " + std::to_string(peak / (1024 * 1024)) + " MiB";
    }

    // The same call once the server is healthy again: a value and no word.
    std::string retry(size_t index)
    {
        m_notifications.clear();
        const std::vector<std::shared_ptr<Running>> calls{start(index, true)};
        if (!wait(calls))
            return "the retry did not end";
        if (!calls.front()->value)
            return "the retry failed";
        const QList<Messages::Notification> shown = m_notifications.received();
        if (!shown.isEmpty())
            return "the retry showed \"" + shown.first().title.toStdString() + "\"";
        return {};
    }

    FaultForms m_forms;
};

TEST_P(FaultMatrix, EveryEndpointTellsOnceStaysBoundedAndRecovers)
{
    const Form form = GetParam();
    const std::vector<Endpoint> &all = endpoints();
    std::vector<std::string> problems(all.size());

    if (waitsOutALimit(form)) {
        // Told notifications cannot be matched to their call here, so their number is checked as a whole.
        resetPeakMemory();
        m_notifications.clear();
        arrange(form);
        std::vector<std::shared_ptr<Running>> calls;
        for (size_t i = 0; i < all.size(); ++i)
            calls.push_back(start(i, false));
        wait(calls);
        qsizetype expectedShown = 0;
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i].kind != Kind::Silent && calls[i]->done && !calls[i]->value)
                ++expectedShown;
            problems[i] = judge(all[i], form, *calls[i], all[i].kind == Kind::Silent ? 0 : calls[i]->value ? 0 : 1);
        }
        const qsizetype shown = m_notifications.received().size();
        const std::string memory = judgeMemory();
        heal(form);
        for (size_t i = 0; i < all.size(); ++i) {
            std::string problem = problems[i];
            if (problem.empty() && shown != expectedShown)
                problem = std::to_string(shown) + " notifications for " + std::to_string(expectedShown) + " failed calls";
            if (problem.empty())
                problem = memory;
            if (problem.empty())
                problem = retry(i);
            record(form, all[i], problem);
        }
        return;
    }

    for (size_t i = 0; i < all.size(); ++i) {
        resetPeakMemory();
        m_notifications.clear();
        arrange(form);
        const std::vector<std::shared_ptr<Running>> calls{start(i, false)};
        wait(calls);
        std::string problem = judge(all[i], form, *calls.front(), m_notifications.received().size());
        if (qEnvironmentVariableIsSet("TAVREL_FAULT_MATRIX_TRACE")) {
            const Messages::Notification first = m_notifications.received().value(0);
            std::printf("case %s / %s: value %d, shown \"%s\" / \"%s\"\n", formName(form), all[i].name,
                        int(calls.front()->value), qPrintable(first.title), qPrintable(first.content.left(100)));
        }
        if (problem.empty())
            problem = judgeMemory();
        heal(form);
        if (problem.empty())
            problem = retry(i);
        record(form, all[i], problem);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, FaultMatrix, ::testing::ValuesIn(allForms()),
                         [](const ::testing::TestParamInfo<Form> &row) { return std::string(formName(row.param)); });

} // namespace
