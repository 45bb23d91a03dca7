// From process start to the library's first row of cards drawn: the real program, started as a user starts it
// for the second time (its 10 000-archive index and the first cards' covers in its caches from a first run),
// against the fake server answering with the same library, on one virtual X server; against a bare Qt Quick
// window (one Rectangle, the same Qt, platform plug-in and size) started and drawn on the same display. The two
// take turns, bare first, and each child writes the monotonic time of its frame's swap: the clock is read here
// just before the process is started. All starts share one home, so the shader caches in its cache folder (the
// GL driver's and Qt's program binaries) are warm for both sides after the first run, as on a daily start; with
// MESA_SHADER_CACHE_DISABLE=true and QT_DISABLE_SHADER_DISK_CACHE=1 in this program's environment both sides
// start cold.
//
// "Drawn" is the program's report stage "covers": the first swapped frame in which every card of the first row on
// screen is laid out in the library grid with its cover from the cache (or its missing-image mark) and has begun
// to fade in. The stages before ("laid-out") and after ("opaque", the fade-in over) are printed as well.
//
// Options: "--rounds N" (12 by default), and "--against PROGRAM": another build of the program started in the
// same rounds, after the bare window, the two programs taking turns at going first, so that a change is measured
// against the program before it under the same load of the machine. The bar is the first program's.
#include "tests/EndToEnd/ProgramHome.h"
#include "tests/Support/VirtualDisplay.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <vector>

namespace {

constexpr int ArchiveCount = 10000;
constexpr int DefaultRounds = 12;
const QString ApiKey = QStringLiteral("bench-key");
const QString ProfileUid = QStringLiteral("7d3c1b52-4a8e-4f0b-9c61-5e2d8a9f0c34");

long long monotonicNanoseconds()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A line of a child's output, whole, within the time; empty when the child ended or the time ran out.
QByteArray readLine(QProcess &process, QByteArray &pending, const QDeadlineTimer &deadline)
{
    for (;;) {
        if (const qsizetype end = pending.indexOf('\n'); end >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            return line;
        }
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
            return {};
        process.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 100)));
        pending += process.readAllStandardOutput();
    }
}

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// One start of a child that reports its frames: the milliseconds from the start to each stage it reports, up to
// `last`; an empty map when it did not get there.
QMap<QByteArray, double> timedStart(const QString &program, const QProcessEnvironment &environment,
                                    const QByteArray &last, QByteArray *errors)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    const long long started = monotonicNanoseconds();
    process.start();
    QMap<QByteArray, double> stages;
    QByteArray pending;
    const QDeadlineTimer deadline(120000);
    static const QRegularExpression report(QStringLiteral("^tavrel-first-library-frame (\\S+) (\\d+)$"));
    while (!stages.contains(last)) {
        const QByteArray line = readLine(process, pending, deadline);
        if (line.isEmpty())
            break;
        const QRegularExpressionMatch match = report.match(QString::fromUtf8(line));
        if (match.hasMatch())
            stages.insert(match.captured(1).toUtf8(), double(match.captured(2).toLongLong() - started) / 1e6);
    }
    stop(process);
    *errors = process.readAllStandardError();
    if (!stages.contains(last))
        stages.clear();
    return stages;
}

// The fake server in a process of its own (its library's memory and its thread are not the program's), with the
// same library at every start.
class ServerProcess
{
public:
    QUrl start()
    {
        m_server.setProgram(QStringLiteral(TAVREL_FAKE_SERVER));
        m_server.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--archives"),
                               QString::number(ArchiveCount), QStringLiteral("--tag-vocabulary"),
                               QString::number(ArchiveCount), QStringLiteral("--api-key"), ApiKey});
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start();
        QByteArray pending;
        const QDeadlineTimer deadline(120000);
        static const QRegularExpression address(QStringLiteral("^Address: (\\S+)"));
        for (QByteArray line = readLine(m_server, pending, deadline); !line.isEmpty();
             line = readLine(m_server, pending, deadline)) {
            const QRegularExpressionMatch match = address.match(QString::fromUtf8(line));
            if (match.hasMatch())
                return QUrl(match.captured(1));
        }
        return {};
    }
    ~ServerProcess() { stop(m_server); }

private:
    QProcess m_server;
};

// The profile's index cache as the program left it: the file and whether the profile says when it was filled.
struct IndexCache
{
    QFileInfo index;
    bool stamped = false;
};

IndexCache indexCache(const Tavrel::Testing::ProgramHome &home)
{
    IndexCache cache;
    cache.index = QFileInfo(home.dataFolder() + QStringLiteral("/Metadata/") + ProfileUid
                            + QStringLiteral("/Index-v4.json"));
    QFile profiles(home.configFolder() + QStringLiteral("/Profiles.json"));
    if (profiles.open(QIODevice::ReadOnly)) {
        const QJsonArray list = QJsonDocument::fromJson(profiles.readAll()).array();
        for (const QJsonValue &profile : list) {
            if (profile[QStringLiteral("uid")].toString() == ProfileUid)
                cache.stamped = profile[QStringLiteral("cacheTimestamp")].toInteger(-1) > 0;
        }
    }
    return cache;
}

struct Options
{
    int rounds = DefaultRounds;
    QString against;
};

bool parseOptions(const QStringList &arguments, Options *options)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (i + 1 >= arguments.size())
            return false;
        if (arguments[i] == QLatin1StringView("--rounds")) {
            bool number = false;
            options->rounds = arguments[++i].toInt(&number);
            if (!number || options->rounds < 1)
                return false;
        } else if (arguments[i] == QLatin1StringView("--against")) {
            options->against = arguments[++i];
            if (!QFileInfo(options->against).isExecutable())
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// One program's starts over the rounds: its times, and its ratio to the bare window of the same round.
struct ProgramRuns
{
    QString program;
    std::vector<double> times;
    std::vector<double> ratios;
};

void printRatios(const char *what, const std::vector<double> &ratios)
{
    const auto [lowest, highest] = std::minmax_element(ratios.cbegin(), ratios.cend());
    std::printf("%s: median %.2f, from %.2f to %.2f\n", what, median(ratios), *lowest, *highest);
}

int run(const Options &options)
{
    Tavrel::Testing::VirtualDisplay display(QSize(1920, 1080));
    if (!display.start()) {
        std::fprintf(stderr, "no virtual X server (Xvfb) could be started\n");
        return 1;
    }
    ServerProcess server;
    const QUrl base = server.start();
    if (!base.isValid()) {
        std::fprintf(stderr, "the fake server did not start\n");
        return 1;
    }

    QTemporaryDir folder;
    const Tavrel::Testing::ProgramHome home(folder.path() + QStringLiteral("/home"));
    home.writeProfile(ProfileUid, QStringLiteral("Bench"), base, ApiKey);
    // Nothing leaves the machine.
    home.writeRoamedSettings(QByteArrayLiteral("{\n    \"AutoUpdate\": false\n}\n"));
    QProcessEnvironment environment = home.environment();
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("TAVREL_REPORT_FIRST_LIBRARY_FRAME"), QStringLiteral("1"));

    // The first run fills the index cache and the covers' cache, as a user's first start does, and saves the
    // profile with the time of the index.
    QByteArray errors;
    const QMap<QByteArray, double> first =
        timedStart(QStringLiteral(TAVREL_PROGRAM), environment, QByteArrayLiteral("opaque"), &errors);
    const IndexCache filled = indexCache(home);
    if (first.isEmpty() || !filled.index.exists() || !filled.stamped) {
        std::fprintf(stderr, "the first run did not show the library or fill the index cache:\n%s\n",
                     errors.constData());
        return 1;
    }
    std::printf("first run (index and covers from the server): first row drawn after %.0f ms; index cache %.1f MB\n",
                first.value("covers"), double(filled.index.size()) / 1e6);

    std::vector<double> bare;
    std::vector<ProgramRuns> programs{{QStringLiteral(TAVREL_PROGRAM), {}, {}}};
    if (!options.against.isEmpty())
        programs.push_back({options.against, {}, {}});
    for (int round = 0; round < options.rounds; ++round) {
        const QMap<QByteArray, double> window =
            timedStart(QStringLiteral(TAVREL_BARE_WINDOW), environment, QByteArrayLiteral("bare"), &errors);
        if (window.isEmpty()) {
            std::fprintf(stderr, "round %d: the bare window drew no frame:\n%s\n", round + 1, errors.constData());
            return 1;
        }
        bare.push_back(window.value("bare"));
        std::printf("round %d: bare window %.1f ms\n", round + 1, bare.back());
        for (size_t turn = 0; turn < programs.size(); ++turn) {
            ProgramRuns &runs = programs[(turn + size_t(round)) % programs.size()];
            const QMap<QByteArray, double> library =
                timedStart(runs.program, environment, QByteArrayLiteral("opaque"), &errors);
            if (library.isEmpty()) {
                std::fprintf(stderr, "round %d: %s did not draw the library's first row:\n%s\n", round + 1,
                             qPrintable(runs.program), errors.constData());
                return 1;
            }
            // A start that fetched the index again would time the server, not the cache.
            const IndexCache now = indexCache(home);
            if (now.index.lastModified() != filled.index.lastModified()) {
                std::fprintf(stderr, "round %d: the program fetched the index again instead of reading its cache\n",
                             round + 1);
                return 1;
            }
            runs.times.push_back(library.value("covers"));
            runs.ratios.push_back(runs.times.back() / bare.back());
            std::printf("  %s: first row laid out %.1f ms, drawn with its covers %.1f ms, faded in %.1f ms (%.2f "
                        "times the bare window)\n",
                        &runs == &programs.front() ? "program" : "against", library.value("laid-out"),
                        runs.times.back(), library.value("opaque"), runs.ratios.back());
        }
        std::fflush(stdout);
    }
    std::printf("bare window to its first frame: median %.1f ms\n", median(bare));
    std::printf("program to the library's first row drawn: median %.1f ms\n", median(programs.front().times));
    if (programs.size() > 1) {
        const ProgramRuns &against = programs.back();
        std::printf("against (%s) to the library's first row drawn: median %.1f ms\n", qPrintable(against.program),
                    median(against.times));
        printRatios("against: ratio per round", against.ratios);
        std::vector<double> differences;
        for (size_t i = 0; i < against.ratios.size(); ++i)
            differences.push_back(programs.front().ratios[i] - against.ratios[i]);
        printRatios("program less against, per round", differences);
    }
    printRatios("ratio per round", programs.front().ratios);
    std::printf("bar: startup_to_library_vs_bare_window = %.2f (goal <= 2.0)\n", median(programs.front().ratios));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    Options options;
    if (!parseOptions(QCoreApplication::arguments(), &options)) {
        std::fprintf(stderr, "usage: %s [--rounds N] [--against PROGRAM]\n", argv[0]);
        return 2;
    }
    try {
        return run(options);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
