/*
 * Runs the program's main window inside a test and lets the test look into it. While a collector
 * lives, Qt's message handler is replaced by one that keeps the view's warnings in a list shared
 * by the whole process, under a mutex because messages can come from any thread. The harness takes
 * the application through its start and its end in a fixed order. The finders then walk the
 * window's item and object trees, and the theme helpers read the QML singleton through a small
 * component made for the purpose.
 */
#include "tests/Ui/Support/QmlHarness.h"

#include "Shared/Services/IEntryPoint.h"
#include "Shared/Services/PlatformService.h"
#include "Ui/App.h"
#include "Ui/Init.h"
#include "Ui/Services/DesktopPlatformService.h"
#include "Ui/StyleSetup.h"
#include "Ui/Views/Items/ArchiveCell.h"
#include "Ui/Views/Page.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QThread>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Refers to the statically linked QML module, so that the linker keeps it and "import Tavrel.Ui"
// is found at run time. The macro has to stand outside any namespace.
Q_IMPORT_QML_PLUGIN(Tavrel_UiPlugin)

namespace Tavrel::Testing {

namespace {

QMutex g_mutex;
QStringList g_messages;
QtMessageHandler g_previous = nullptr;
int g_guards = 0;

// Sorts by severity first, then by origin: console.log() is a debug message and is left out, while
// console.warn() comes as a warning in the category "qml" and counts.
bool isViewWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return false;
    const QByteArray category(context.category ? context.category : "");
    if (category.startsWith("qt.qml") || category.startsWith("qt.quick") || category == "qml" || category == "js")
        return true;
    // QML's own warnings come through the default category with the file's address in front.
    return message.contains(QLatin1StringView(".qml:")) || message.startsWith(QLatin1StringView("qrc:/"));
}

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (isViewWarning(type, context, message)) {
        // Held for the append alone, so the previous handler below runs without the lock.
        QMutexLocker lock(&g_mutex);
        g_messages.append(message);
    }
    if (g_previous)
        g_previous(type, context, message);
}

class TestEntryPoint : public Shared::Services::IEntryPoint
{
};

} // namespace

QmlWarnings::QmlWarnings()
{
    QMutexLocker lock(&g_mutex);
    // Only the first collector swaps the handler. A second one doing so would get collect() itself
    // back as the previous handler, and each message would then call it without end. The list is
    // shared, so a new collector also empties what an outer one had gathered.
    if (g_guards++ == 0)
        g_previous = qInstallMessageHandler(collect);
    g_messages.clear();
}

QmlWarnings::~QmlWarnings()
{
    QMutexLocker lock(&g_mutex);
    // The count alone decides when the old handler returns, so nested collectors may end in any
    // order.
    if (--g_guards == 0)
        qInstallMessageHandler(g_previous);
}

QStringList QmlWarnings::messages() const
{
    QMutexLocker lock(&g_mutex);
    return g_messages;
}

QString QmlWarnings::text() const
{
    // Takes the lock through messages() and must not hold it here, since a QMutex is not
    // recursive.
    return messages().join(QLatin1Char('\n'));
}

void QmlWarnings::clear()
{
    QMutexLocker lock(&g_mutex);
    g_messages.clear();
}

// The engine is declared after the application object, so plain member destruction would end it
// first too, as shutDown() does.
struct MainWindowHarness::State
{
    Shared::Services::Service::Configure extra;
    std::unique_ptr<Ui::App> app;
    std::unique_ptr<QQmlApplicationEngine> engine;
};

MainWindowHarness::MainWindowHarness(Shared::Services::Service::Configure extraConfiguration)
    : m_state(std::make_unique<State>())
{
    m_state->extra = std::move(extraConfiguration);
}

MainWindowHarness::~MainWindowHarness()
{
    shutDown();
}

// The container comes first, then the application object, and the style is chosen before there is
// an engine that could load QML. After a false return the application and the engine still exist,
// until shutDown() or the destructor ends them.
bool MainWindowHarness::start()
{
    Ui::Init::earlyInit(std::make_shared<TestEntryPoint>(), m_state->extra);
    m_state->app = std::make_unique<Ui::App>();
    m_state->app->initialize();
    Ui::Style::use();
    m_state->engine = std::make_unique<QQmlApplicationEngine>();
    return m_state->app->onFrameworkInitializationCompleted(*m_state->engine);
}

// The engine goes first, so the QML objects it owns end while the services still live. Both
// pointers are null afterwards, which makes a second call, such as the destructor's, do nothing.
void MainWindowHarness::shutDown()
{
    m_state->engine.reset();
    if (m_state->app)
        m_state->app->shutDown();
    m_state->app.reset();
}

QQuickWindow *MainWindowHarness::window() const
{
    return m_state->app ? m_state->app->mainWindow() : nullptr;
}

QQmlEngine *MainWindowHarness::engine() const
{
    return m_state->engine.get();
}

QQuickItem *MainWindowHarness::currentPageView() const
{
    QQuickWindow *shown = window();
    QQuickItem *frame = shown ? findItem(shown->contentItem(), QStringLiteral("FrameContent")) : nullptr;
    if (!frame)
        return nullptr;
    // A missing property or one that holds no item converts to null, so the caller sees the same
    // as for no page.
    return frame->property("currentItem").value<QQuickItem *>();
}

QString MainWindowHarness::currentPageName() const
{
    // Where a test has registered another kind of platform service the cast gives null, and the
    // name is empty as it is without a page.
    auto platform = std::dynamic_pointer_cast<Ui::Services::DesktopPlatformService>(
        Shared::Services::Service::resolve<Shared::Services::PlatformService>());
    Ui::Views::Page *page = platform ? platform->currentPage() : nullptr;
    if (!page)
        return {};
    return page->name();
}

// The condition is looked at before the deadline, so it is tried at least once even with a timeout
// of 0, and one that already holds returns without processing events.
bool MainWindowHarness::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Gives other threads time to work and keeps the loop from spinning when no events are
        // waiting.
        QThread::msleep(5);
    }
    return true;
}

QList<QQuickItem *> shownChildItems(QQuickItem *item)
{
    QList<QQuickItem *> children = item->childItems();
    // A grid's resting cell draws its card, which is in no scene meanwhile.
    if (auto *cell = qobject_cast<Ui::Views::Items::ArchiveCell *>(item)) {
        // A card whose parent is the cell is among childItems() already and would otherwise be
        // walked twice.
        if (QQuickItem *card = cell->card(); card && card->parentItem() != cell)
            children.append(card);
    }
    return children;
}

QQuickItem *findItem(QQuickItem *root, const QString &objectName)
{
    return findItemWhere(root, [&objectName](QQuickItem *item) { return item->objectName() == objectName; });
}

// Visibility is not looked at, so hidden items match too; a caller that cares has to ask
// isVisible() itself.
QQuickItem *findItemWhere(QQuickItem *root, const std::function<bool(QQuickItem *)> &match)
{
    if (!root)
        return nullptr;
    if (match(root))
        return root;
    const auto children = shownChildItems(root);
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItemWhere(child, match))
            return found;
    }
    return nullptr;
}

QList<QQuickItem *> findItems(QQuickItem *root, const QString &objectName)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    if (root->objectName() == objectName)
        found.append(root);
    // A match does not end the descent: a matching item inside another is listed after it.
    const auto children = shownChildItems(root);
    for (QQuickItem *child : children)
        found.append(findItems(child, objectName));
    return found;
}

QObject *findObject(QObject *root, const QString &objectName)
{
    if (!root)
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    if (auto *item = qobject_cast<QQuickItem *>(root)) {
        const auto children = item->childItems();
        for (QQuickItem *child : children) {
            if (QObject *found = findObject(child, objectName))
                return found;
        }
    }
    // Popups are not items and so are missing from childItems(); they are reached here, through
    // the QObject tree.
    const auto children = root->children();
    for (QObject *child : children) {
        if (QObject *found = findObject(child, objectName))
            return found;
    }
    return nullptr;
}

// QML singletons are reached through an import, so a tiny object is created whose one property
// holds the Theme. Its made-up address begins with qrc:/, which lets isViewWarning() recognise
// messages about it.
QObject *theme(QQmlEngine *engine)
{
    QQmlComponent component(engine);
    component.setData("import QtQml\nimport Tavrel.Ui\nQtObject { property QtObject theme: Theme }",
                      QUrl(QStringLiteral("qrc:/tests/ThemeReader.qml")));
    // The reader is destroyed on return, but the singleton belongs to the engine, so the pointer
    // stays good for as long as the engine lives.
    std::unique_ptr<QObject> reader(component.create());
    return reader ? reader->property("theme").value<QObject *>() : nullptr;
}

// An unknown name gives an invalid colour, just as a missing singleton does, so callers can test
// isValid().
QColor themeColor(QQmlEngine *engine, const char *name)
{
    QObject *singleton = theme(engine);
    return singleton ? singleton->property(name).value<QColor>() : QColor();
}

// The picture's format follows the path's suffix, and the folder has to exist already, since
// QImage::save() makes none.
bool saveScreenshot(QQuickWindow *window, const QString &path)
{
    if (!window)
        return false;
    const QImage image = window->grabWindow();
    return !image.isNull() && image.save(path);
}

} // namespace Tavrel::Testing
