/*
 * Opens, selects, moves and closes the tabs held in a TabListModel. An open request is brought to
 * the service's thread, where the tab is created from the map; its id then decides whether it is
 * appended or dropped in favour of an open tab. The current tab is kept as a pointer and its index
 * is looked up in the model, so changes to the list are followed by updateCurrentIndex().
 */
#include "Shared/Services/TabsService.h"

#include "Shared/Messages/ShowNotification.h"
#include "Shared/Services/IDispatcherService.h"

#include <QLoggingCategory>
#include <QMetaEnum>
#include <QPointer>
#include <QThread>

#include <exception>
#include <utility>

namespace Tavrel::Shared::Services {

namespace {

Q_LOGGING_CATEGORY(lcTabs, "tavrel.tabs")

QString kindKey(Models::Tab kind)
{
    const char *key = QMetaEnum::fromType<Models::Tab>().valueToKey(static_cast<int>(kind));
    // A value without an enumerator has no key, so its number is shown instead.
    return key ? QString::fromLatin1(key) : QString::number(static_cast<int>(kind));
}

void notify(Messages::NotificationSeverity severity, const QString &content)
{
    Messages::ShowNotification::send(QStringLiteral("Cannot open the tab"), content, 5000, severity);
}

} // namespace

TabsService::TabsService(std::shared_ptr<IDispatcherService> dispatcher, QObject *parent)
    : QObject(parent), m_dispatcher(std::move(dispatcher)), m_items(new TabListModel(this))
{
}

TabsService::~TabsService() = default;

void TabsService::openTab(Models::Tab kind, bool select, QVariantList arguments)
{
    // The model belongs to this object's thread, so a call from another thread returns before the
    // tab exists. Qt drops the queued call if the service is destroyed first.
    if (QThread::currentThread() != thread()) {
        // Queued calls from one thread keep their order, so tabs restored from a worker still line up.
        QMetaObject::invokeMethod(
            this, [this, kind, select, arguments = std::move(arguments)] { openTab(kind, select, arguments); },
            Qt::QueuedConnection);
        return;
    }
    // Runs up to the append before it returns; only the selection of a new tab is awaited, and nobody awaits
    // the task itself.
    openOnThisThread(kind, select, std::move(arguments));
}

void TabsService::openTabCommand(Models::Tab kind)
{
    openTab(kind, true, {});
}

QCoro::Task<> TabsService::openOnThisThread(Models::Tab kind, bool select, QVariantList arguments)
{
    std::shared_ptr<ICustomTab> tab = createTab(kind, arguments);
    if (!tab)
        co_return;
    // Nobody awaits this task, so an exception leaving it would go unnoticed; the handlers below
    // log it and notify the user.
    try {
        tab->setTab(kind);
        const QString id = tab->customTabId();
        // The id comes from the tab itself, so a duplicate is found only after creating one.
        // tabOpened() then carries false, against true for an appended tab.
        if (const std::shared_ptr<ICustomTab> open = getTabFromId(id)) {
            // Its constructor may already have started loading or timers; dispose ends them.
            disposeTab(tab);
            // Lets go of the duplicate before any signal handler runs.
            tab.reset();
            if (select)
                setCurrentTab(open);
            Q_EMIT tabOpened(id, false);
            co_return;
        }

        // Placed after the duplicate check, so a tab about to be dropped does not get this call.
        tab->kept();
        m_items->append(tab, kind);
        updateCurrentIndex();
        // The service may be destroyed while the coroutine is suspended, so after the await it is
        // reached only through this guarded pointer.
        QPointer<TabsService> self(this);
        if (select) {
            IDispatcherService::Action makeCurrent = [self, tab] {
                // Closed again before the dispatcher got to it: nothing to select.
                if (self && self->m_items->indexOf(tab) >= 0)
                    self->setCurrentTab(tab);
            };
            co_await m_dispatcher->runAsync(std::move(makeCurrent));
        }
        if (self)
            Q_EMIT self->tabOpened(id, true);
    } catch (const std::exception &error) {
        qCWarning(lcTabs) << "opening a" << kindKey(kind) << "tab failed:" << error.what();
        notify(Messages::NotificationSeverity::Error, QString::fromUtf8(error.what()));
    } catch (...) {
        qCWarning(lcTabs) << "opening a" << kindKey(kind) << "tab failed";
        notify(Messages::NotificationSeverity::Error,
               QStringLiteral("The %1 tab could not be opened.").arg(kindKey(kind)));
    }
}

std::shared_ptr<ICustomTab> TabsService::createTab(Models::Tab kind, const QVariantList &arguments)
{
    // Checked first, so an unregistered kind gets its own warning, apart from the errors of a
    // failing creation.
    if (!m_tabMap.contains(kind)) {
        qCWarning(lcTabs) << "no view is registered for" << kindKey(kind) << "tabs";
        notify(Messages::NotificationSeverity::Warning,
               QStringLiteral("%1 tabs are not available in this version.").arg(kindKey(kind)));
        return nullptr;
    }
    try {
        return m_tabMap.create(kind, arguments);
    } catch (const std::exception &error) {
        qCWarning(lcTabs) << "creating a" << kindKey(kind) << "tab failed:" << error.what();
        notify(Messages::NotificationSeverity::Error, QString::fromUtf8(error.what()));
    } catch (...) {
        qCWarning(lcTabs) << "creating a" << kindKey(kind) << "tab failed";
        notify(Messages::NotificationSeverity::Error,
               QStringLiteral("The %1 tab could not be opened.").arg(kindKey(kind)));
    }
    // After a failure that has been reported; openOnThisThread() ends on null without emitting
    // tabOpened().
    return nullptr;
}

std::shared_ptr<ICustomTab> TabsService::getTabFromId(const QString &id) const
{
    for (const std::shared_ptr<ICustomTab> &tab : m_items->tabs()) {
        if (tab->customTabId() == id)
            return tab;
    }
    return nullptr;
}

void TabsService::closeTab(const std::shared_ptr<ICustomTab> &tab)
{
    // Null and a tab already closed both give -1, so a second close does nothing.
    if (m_items->indexOf(tab) < 0)
        return;
    disposeTab(tab);
    // Looked up again: a tab's clean-up may itself have opened or closed tabs.
    m_items->removeAt(m_items->indexOf(tab));
    updateCurrentIndex();
}

void TabsService::closeTabAt(int index)
{
    // An index outside the list becomes null in at(), which closeTab() ignores.
    closeTab(m_items->at(index));
}

void TabsService::closeAllTabs()
{
    // A copy, because a tab's clean-up may change the model's list during the loop.
    const QList<std::shared_ptr<ICustomTab>> tabs = m_items->tabs();
    for (const std::shared_ptr<ICustomTab> &tab : tabs)
        disposeTab(tab);
    m_items->clear();
    updateCurrentIndex();
}

void TabsService::moveTab(int from, int to)
{
    const int count = static_cast<int>(m_items->tabs().size());
    // Drops what the model's move() must not get: with 3 tabs, only two different rows from 0 to 2
    // pass.
    if (from == to || from < 0 || to < 0 || from >= count || to >= count)
        return;
    m_items->move(from, to);
    // The current tab stays the same but its row may shift: with row 0 current, moving row 2 to 0
    // makes it 1.
    updateCurrentIndex();
}

bool TabsService::backRequested()
{
    return m_currentTab && m_currentTab->backRequested();
}

void TabsService::disposeTab(const std::shared_ptr<ICustomTab> &tab)
{
    // One tab's failing clean-up must not keep the others open or the strip half closed.
    try {
        tab->dispose();
    } catch (const std::exception &error) {
        qCWarning(lcTabs) << "disposing the tab" << tab->customTabId() << "failed:" << error.what();
    } catch (...) {
        qCWarning(lcTabs) << "disposing the tab" << tab->customTabId() << "failed";
    }
}

void TabsService::setCurrentTab(std::shared_ptr<ICustomTab> tab)
{
    if (tab == m_currentTab)
        return;
    // Sent while m_currentTab still holds the old tab, so handlers can read it one last time.
    Q_EMIT currentTabChanging();
    m_currentTab = std::move(tab);
    if (m_currentTab) {
        try {
            // A std::exception from here is only logged: the tab stays selected and
            // currentTabChanged() still follows.
            m_currentTab->requestRedraw();
        } catch (const std::exception &error) {
            qCWarning(lcTabs) << "redrawing the tab" << m_currentTab->customTabId() << "failed:" << error.what();
        }
    }
    // Nothing to collect: tabs and their content are freed as soon as the last reference goes.
    Q_EMIT currentTabChanged();
    updateCurrentIndex();
}

int TabsService::currentIndex() const
{
    return m_items->indexOf(m_currentTab);
}

void TabsService::setCurrentIndex(int index)
{
    // A row outside the list, such as -1, becomes null and clears the selection.
    setCurrentTab(m_items->at(index));
}

void TabsService::updateCurrentIndex()
{
    const int index = currentIndex();
    // Signals only a real change: with row 2 current, closing row 0 makes it 1 and emits, while
    // closing row 3 leaves 2 and stays silent.
    if (index == m_lastCurrentIndex)
        return;
    // Stored before the signal, so a handler that changes the tabs again is compared with the new
    // index.
    m_lastCurrentIndex = index;
    Q_EMIT currentIndexChanged();
}

void TabsService::setFullscreen(bool fullscreen)
{
    if (fullscreen == m_fullscreen)
        return;
    // One flag drives both pairs of signals: the changing ones go out before it is set, the
    // changed ones after.
    Q_EMIT fullscreenChanging();
    Q_EMIT windowedChanging();
    m_fullscreen = fullscreen;
    Q_EMIT fullscreenChanged();
    Q_EMIT windowedChanged();
}

} // namespace Tavrel::Shared::Services
