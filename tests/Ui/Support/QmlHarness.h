#pragma once

#include "Shared/Services/Service.h"
#include "tests/Support/ImageChecks.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace Tavrel::Testing {

// Collects every warning that QML and the toolkit print while it lives (a failed binding, a missing property,
// a type error in a handler). UI tests fail when one was printed: a view that loads with a warning is broken.
class QmlWarnings
{
public:
    QmlWarnings();
    ~QmlWarnings();
    QmlWarnings(const QmlWarnings &) = delete;
    QmlWarnings &operator=(const QmlWarnings &) = delete;

    [[nodiscard]] QStringList messages() const;
    // The messages joined for a test's failure text.
    [[nodiscard]] QString text() const;
    void clear();
};

// The program's main window in this process, as the desktop starts it: the container built with the desktop
// services (plus the test's own registrations), the application object, the QML engine and the window with
// its loading page. Build one per test (each test runs in a process of its own).
class MainWindowHarness
{
public:
    explicit MainWindowHarness(Shared::Services::Service::Configure extraConfiguration = {});
    ~MainWindowHarness();

    // Starts the program's window; false when it did not load.
    bool start();
    // The program's end after its event loop: the engine with the window goes, then the application object
    // ends the services (App::shutDown()). The harness ends so when it goes, if not before.
    void shutDown();

    [[nodiscard]] QQuickWindow *window() const;
    [[nodiscard]] QQmlEngine *engine() const;
    // The view item of the page the frame shows, or null.
    [[nodiscard]] QQuickItem *currentPageView() const;
    // The class name of the page the frame shows ("LoadingPage"), or empty.
    [[nodiscard]] QString currentPageName() const;

    // Processes events until `done` holds or the time is up; true when it held.
    static bool waitFor(const std::function<bool()> &done, int timeoutMs = 10000);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The items under `item` as the finders below walk them: its child items, and for a grid's cell the card it
// draws while the card is out of the scene.
[[nodiscard]] QList<QQuickItem *> shownChildItems(QQuickItem *item);
// A QML item found by objectName under `root` (depth first), or null.
[[nodiscard]] QQuickItem *findItem(QQuickItem *root, const QString &objectName);
// The first QML item under `root`, itself included, depth first, for which `match` holds; null when none does.
[[nodiscard]] QQuickItem *findItemWhere(QQuickItem *root, const std::function<bool(QQuickItem *)> &match);
// Every QML item named so under `root`, itself included, in depth-first order.
[[nodiscard]] QList<QQuickItem *> findItems(QQuickItem *root, const QString &objectName);
// The first QObject named so among `root`'s children (items and popups alike), or null.
[[nodiscard]] QObject *findObject(QObject *root, const QString &objectName);

// The engine's Theme singleton (its colours and measures as the views read them), or null.
[[nodiscard]] QObject *theme(QQmlEngine *engine);
// One of its colours by name ("accentFillColorDefault"), as the theme has it now.
[[nodiscard]] QColor themeColor(QQmlEngine *engine, const char *name);

// Saves what the window shows; false when the window cannot be grabbed.
bool saveScreenshot(QQuickWindow *window, const QString &path);

} // namespace Tavrel::Testing
