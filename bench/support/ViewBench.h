#pragma once

#include "tools/FakeServer/FakeLanraragiServer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QQuickItem>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Tavrel::Bench {

using namespace std::chrono_literals;

// What a LANraragi server on a home network serves a reader: scans of 2 to 8 megapixels with the grain of paper,
// JPEG, 20 ms away.
constexpr auto NetworkLatency = 20ms;
[[nodiscard]] Tools::FakeLanraragiServer::Options scanLibrary(int archives, int minPages, int maxPages);

// Makes every page (and cover) of the archives before anything is timed: the server would otherwise draw and
// encode them on its one thread while the client waits, which no real server does for a page it has on disk.
void makeFiles(Tools::FakeLanraragiServer &server, const QList<Tools::FakeArchive> &archives, bool pages = true);

[[nodiscard]] double median(std::vector<double> values);
// One goal line, as scripts/bench collects them.
void printBar(const char *name, double value, const char *goal);

// Runs the task to its end on this thread's event loop.
template <typename T>
T drive(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> out;
    auto finishing = [](QCoro::Task<T> inner, std::optional<T> *result, QEventLoop *quit) -> QCoro::Task<> {
        *result = co_await std::move(inner);
        quit->quit();
    }(std::move(task), &out, &loop);
    if (!out)
        loop.exec();
    return std::move(*out);
}
void drive(QCoro::Task<> task);

// Spins the event loop until `done` holds; false after the time-out.
bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout = 30s);

// The longest time the UI thread was kept from its events while `work` ran, from a 1 ms timer on it: the longest
// gap between its ticks beyond its interval.
double longestUiBlockMs(const std::function<void()> &work);

// One request for a page through the client's own request road (no cache), and the bytes; empty on failure.
[[nodiscard]] QCoro::Task<QByteArray> fetchPage(QString path);
// The program's decoding of the bytes at the size the reader asks for, on the thread pool.
[[nodiscard]] QCoro::Task<QImage> decodePage(QByteArray bytes, QSize decodeSize);
[[nodiscard]] QCoro::Task<std::optional<QByteArray>> fetchThumbnail(QString id);

// The program's whole window in this process, as the desktop starts it, connected to the server and showing
// its host page: a fresh HOME, no update check, the window at the size asked for.
class ProgramWindow
{
public:
    ProgramWindow();
    ~ProgramWindow();
    ProgramWindow(const ProgramWindow &) = delete;
    ProgramWindow &operator=(const ProgramWindow &) = delete;

    // False (with a line on stderr) when the window does not load or the host page never shows.
    bool start(Tools::FakeLanraragiServer &server, QSize size = QSize(1280, 800));
    // The same against a server in another process, whose memory is then not this process's. `beforeConnecting`
    // runs once the window is loaded and the services are made, before the profile connects.
    bool start(const QUrl &baseUrl, const QString &apiKey, QSize size = QSize(1280, 800),
               const std::function<void()> &beforeConnecting = {});
    [[nodiscard]] QQuickWindow *window() const;
    [[nodiscard]] QQmlEngine *engine() const;
    [[nodiscard]] QQuickItem *find(const QString &objectName) const;
    [[nodiscard]] QString currentPageName() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Fresh HOME and XDG folders for the whole run, set before the application object exists.
void useFreshHome();

} // namespace Tavrel::Bench
