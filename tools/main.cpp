// tavrel-fake-server: a fake LANraragi server with a generated library, on 127.0.0.1 only, for the demo and for
// trying the client by hand. Runs until SIGINT or SIGTERM.

#include "tools/FakeServer/FakeLanraragiServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <limits>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler gets no argument but the signal number, so both ends live at file scope. main fills
// them with socketpair: the handler writes to index 1 and the notifier in main watches index 0.
// They stay -1 until then, so the pair must exist before the handlers are installed.
int signalPipe[2] = {-1, -1};

// Only write() is safe in a signal handler; the event loop reads the pipe and quits.
void onSignal(int)
{
    const char byte = 1;
    // The byte's value carries nothing; its arrival is the message. The result is kept only to
    // satisfy the compiler, as a handler has no way to report a failed write.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// Makes a key of 24 characters, each picked from 57: the letters and digits without l, I, O, 0 and
// 1, which are easily misread when a key is copied by hand.
QString randomKey()
{
    static const QLatin1String alphabet("abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QString key;
    // The system generator takes no seed, so the key differs between runs even when --seed repeats
    // the same library. bounded(57) gives 0 to 56, which keeps the index inside the alphabet.
    for (int i = 0; i < 24; ++i)
        key += alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size())));
    return key;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavrel-fake-server"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A fake LANraragi server with a generated library, listening on 127.0.0.1 only."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."),
                                        QStringLiteral("port"), QStringLiteral("3000"));
    const QCommandLineOption keyOption(QStringLiteral("api-key"),
                                       QStringLiteral("API key; a random one is made when none is given."),
                                       QStringLiteral("key"));
    const QCommandLineOption archivesOption(QStringLiteral("archives"), QStringLiteral("Number of archives."),
                                            QStringLiteral("count"), QStringLiteral("200"));
    const QCommandLineOption vocabularyOption(
        QStringLiteral("tag-vocabulary"),
        QStringLiteral("Generated tags to draw about 20 of for each archive, as a large library has (0: none)."),
        QStringLiteral("count"), QStringLiteral("0"));
    const QCommandLineOption onDemandOption(
        QStringLiteral("on-demand"),
        QStringLiteral("Make the archives whenever they are read rather than holding them: the same library in far "
                       "less memory, with slower searches."));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed of the generated library."),
                                        QStringLiteral("seed"), QStringLiteral("1"));
    const QCommandLineOption versionOption(QStringLiteral("server-version"),
                                           QStringLiteral("Version text the server reports."),
                                           QStringLiteral("version"), QStringLiteral("0.9.81"));
    const QCommandLineOption perPageOption(QStringLiteral("per-page"), QStringLiteral("Archives per search page."),
                                           QStringLiteral("count"), QStringLiteral("100"));
    const QCommandLineOption pageSizeOption(QStringLiteral("page-size"),
                                            QStringLiteral("Size of a portrait page, WIDTHxHEIGHT."),
                                            QStringLiteral("size"), QStringLiteral("800x1200"));
    const QCommandLineOption openOption(QStringLiteral("no-password"),
                                        QStringLiteral("Run without a password: every endpoint is open."));
    const QCommandLineOption noFunOption(QStringLiteral("no-fun"),
                                         QStringLiteral("No-Fun mode: every /api route needs the key."));
    const QCommandLineOption noProgressOption(QStringLiteral("no-server-progress"),
                                              QStringLiteral("The server does not track reading progress."));
    const QCommandLineOption codecOption(
        QStringLiteral("codec-pages"),
        QStringLiteral("Also serve pages and thumbnails as JPEG XL and AVIF (needs cjxl and avifenc)."));
    const QCommandLineOption latencyOption(QStringLiteral("latency"),
                                           QStringLiteral("Milliseconds every reply waits, as across a network."),
                                           QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption grainOption(QStringLiteral("grain"),
                                         QStringLiteral("Pages with the noise of scanned paper (larger, slower JPEG)."));
    const QCommandLineOption notReadyOption(
        QStringLiteral("searches-not-ready"),
        QStringLiteral("The first searches answer 204 without a body, as while the search engine starts."),
        QStringLiteral("count"), QStringLiteral("0"));
    parser.addOptions({portOption, keyOption, archivesOption, vocabularyOption, onDemandOption, seedOption,
                       versionOption, perPageOption, pageSizeOption, openOption, noFunOption, noProgressOption,
                       codecOption, latencyOption, grainOption, notReadyOption});
    // On --help or an unknown option this call prints its text and ends the process, so nothing
    // below runs in those cases.
    parser.process(app);

    bool ok = true;
    // Reads a whole number and checks it against an inclusive range. A bad value is reported and
    // clears ok but is still returned, so one run names every bad option instead of stopping at
    // the first. Callers may therefore use the result only after ok has been checked.
    const auto number = [&parser, &ok, &err](const QCommandLineOption &option, qint64 min, qint64 max) {
        bool valid = false;
        const qint64 value = parser.value(option).toLongLong(&valid);
        if (!valid || value < min || value > max) {
            err << "Invalid value for --" << option.names().first() << ": " << parser.value(option) << Qt::endl;
            ok = false;
        }
        return value;
    };
    Tavrel::Tools::FakeLanraragiServer::Options options;
    // The range makes the narrowing lossless for accepted values. 70000 would wrap to 4464 here,
    // but ok is false by then and main returns before the port is used.
    const quint16 port = quint16(number(portOption, 0, 65535));
    options.library.archives = int(number(archivesOption, 0, 1000000));
    options.library.tagVocabulary = int(number(vocabularyOption, 0, 10000000));
    options.library.onDemand = parser.isSet(onDemandOption);
    // The value is parsed as signed, so the largest seed is that of a qint64, and negative seeds
    // are refused rather than wrapped into huge ones.
    options.library.seed = quint64(number(seedOption, 0, std::numeric_limits<qint64>::max()));
    options.settings.archivesPerPage = int(number(perPageOption, 1, 100000));
    options.settings.version = parser.value(versionOption);
    options.settings.hasPassword = !parser.isSet(openOption);
    options.settings.noFunMode = parser.isSet(noFunOption);
    options.settings.serverTracksProgress = !parser.isSet(noProgressOption);
    options.latency = std::chrono::milliseconds(number(latencyOption, 0, 60000));
    options.files.grain = parser.isSet(grainOption);
    const int searchesNotReady = int(number(notReadyOption, 0, 1000000));
    // "800x1200" splits into two parts, giving 800 and 1200. "800" or "1x2x3" gives another number
    // of parts and so 0 for both sides, and toInt also yields 0 for text that is no number; the
    // lower bound of 16 then catches all these cases.
    const QStringList size = parser.value(pageSizeOption).split(QLatin1Char('x'));
    const int width = size.size() == 2 ? size.at(0).toInt() : 0;
    const int height = size.size() == 2 ? size.at(1).toInt() : 0;
    if (width < 16 || height < 16 || width > 20000 || height > 20000) {
        err << "Invalid value for --page-size: " << parser.value(pageSizeOption) << Qt::endl;
        ok = false;
    }
    // Bad option values end with 2, failures to set up signals or to listen with 1, so a calling
    // script can tell them apart.
    if (!ok)
        return 2;
    options.files.pageSize = QSize(width, height);
    options.apiKey = parser.isSet(keyOption) ? parser.value(keyOption) : randomKey();

    // A connected socket pair serves as the pipe. It has to come before sigaction, or an early
    // signal would write to descriptor -1 and be lost.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        err << "Cannot set up signal handling." << Qt::endl;
        return 1;
    }
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        // Taking the byte out matters: the notifier fires for as long as unread data waits. A
        // signal that comes before exec() leaves its byte in the socket, so the program still
        // quits once the loop starts.
        [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the signal are resumed where the system allows it, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    Tavrel::Tools::FakeLanraragiServer server(options);
    if (!server.start(port)) {
        err << "Cannot listen on 127.0.0.1:" << port << " (is the port in use?)" << Qt::endl;
        return 1;
    }
    server.setSearchesNotReady(searchesNotReady);
    if (parser.isSet(codecOption)) {
        const QList<Tavrel::Tools::FakePageFormat> extra = server.files().useToolEncoders();
        if (extra.isEmpty())
            err << "Neither cjxl nor avifenc is installed: pages stay JPEG, PNG and WebP." << Qt::endl;
        // The current options are read back, extended and set again as a whole, so that the page
        // size and grain chosen above are kept. With no encoder found the list is empty and the
        // formats stay as they were.
        Tavrel::Tools::FakeArchiveBuilder::Options files = server.files().options();
        files.formats += extra;
        files.thumbnailFormats += extra;
        server.files().setOptions(files);
    }
    out << "Fake LANraragi server " << options.settings.version << " with " << options.library.archives
        << " archives (seed " << options.library.seed << ")" << Qt::endl;
    // The address comes from the server, not from the port variable, which is 0 when any free port
    // was asked for. Qt::endl flushes, so a script reading a pipe sees the line at once.
    out << "Address: " << server.baseUrl().toString() << Qt::endl;
    if (options.settings.hasPassword)
        out << "API key: " << server.apiKey() << Qt::endl;
    else
        out << "No password: every endpoint is open." << Qt::endl;
    out << "Try: curl " << server.url(QStringLiteral("api/info")).toString() << Qt::endl;
    out << "Stop with Ctrl+C." << Qt::endl;

    // The request log is for tests; a demo that runs for hours should not keep every request.
    QTimer logTrimmer;
    // The timer is declared after the server and so destroyed before it, which keeps the captured
    // reference valid whenever this runs.
    QObject::connect(&logTrimmer, &QTimer::timeout, &app, [&server] { server.http().clearRequestLog(); });
    logTrimmer.start(std::chrono::minutes(1));

    // Blocks until the notifier's quit(), which makes the result 0. The server is then stopped
    // while the application object still exists.
    const int result = app.exec();
    server.stop();
    out << "Stopped." << Qt::endl;
    return result;
}
