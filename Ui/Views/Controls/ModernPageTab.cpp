/*
 * Runs a stack of pages in which the last main entry decides what the frame is asked to show. Each
 * step changes the list first; show() then notifies the leaving page, prepares a wrapper and emits
 * frameNavigation(). The frame answers through pageShown(), which records the page and hands it
 * the wrapper. The first navigation waits until the control is both complete and in a window,
 * whichever comes last.
 */
#include "Ui/Views/Controls/ModernPageTab.h"

#include "Ui/Views/Controls/ControlView.h"
#include "Ui/Views/Controls/ModernBasePage.h"
#include "Ui/Views/Controls/ModernPageTabItem.h"

namespace Tavrel::Ui::Views::Controls {

namespace {

Q_LOGGING_CATEGORY(lcPageTab, "tavrel.ui.pagetab")
// The pages of the stacks as they are made (info; the end-to-end test follows the settings pages by it).
Q_LOGGING_CATEGORY(lcStackPages, "tavrel.pages.stack", QtWarningMsg)

} // namespace

ModernPageTab::ModernPageTab(QQuickItem *parent)
    : QQuickItem(parent)
    , m_mainItems(new ModernPageTabItems(this))
    , m_extraItems(new ModernPageTabItems(this))
{
}

void ModernPageTab::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
}

void ModernPageTab::setInitial(const QUrl &initial)
{
    if (m_initial == initial)
        return;
    m_initial = initial;
    Q_EMIT initialChanged();
}

void ModernPageTab::navigate(ModernPageTabItem *item)
{
    if (!item)
        return;
    // show() reads the list's own copy, so the caller's item may be short-lived, like the local
    // one in attached().
    show(m_mainItems->append(*item), true);
}

bool ModernPageTab::goBackMain()
{
    // The first entry stays. With entries A, B and C, one call drops C and shows B again.
    if (m_mainItems->count() < 2)
        return false;
    m_mainItems->removeLast();
    show(m_mainItems->last(), false);
    return true;
}

bool ModernPageTab::goBackExtra()
{
    if (m_extraItems->count() <= 1)
        return false;
    m_extraItems->removeLast();
    return true;
}

bool ModernPageTab::goBack()
{
    // Extra entries go first, and the short circuit keeps one request to one step back.
    return goBackExtra() || goBackMain();
}

void ModernPageTab::breadcrumbItemClicked(int index)
{
    if (index < 0 || index >= m_mainItems->count() - 1)
        return;
    // With four entries and index 1 this removes two and leaves entries 0 and 1. Only the final
    // one is shown, so the pages in between are never loaded.
    while (m_mainItems->count() - 1 > index)
        m_mainItems->removeLast();
    show(m_mainItems->last(), false);
}

void ModernPageTab::show(const ModernPageTabItem *entry, bool fromRight)
{
    if (auto *leaving = qobject_cast<ModernBasePage *>(m_currentPage))
        leaving->onNavigatingFrom();
    // A navigation the frame never answered (its page did not load) leaves its wrapper unclaimed.
    delete m_pendingWrapper;
    // Made before the signal, because the frame may call pageShown() while the signal is still
    // being handled. The stack is its parent until a page claims it.
    m_pendingWrapper = new ModernPageTabWrapper(this, entry->parameter(), this);
    Q_EMIT frameNavigation(entry->page(), fromRight);
}

void ModernPageTab::pageShown(QQuickItem *page)
{
    if (page)
        qCInfo(lcStackPages).noquote() << "shown" << page->objectName();
    if (m_currentPage != page) {
        m_currentPage = page;
        Q_EMIT currentPageChanged();
    }
    auto *arrived = qobject_cast<ModernBasePage *>(page);
    // A repeated report finds no pending wrapper and stops here, so a page is told of its arrival
    // once for each navigation.
    if (!arrived || !m_pendingWrapper)
        return;
    ModernPageTabWrapper *wrapper = m_pendingWrapper;
    // Released before the page is told: onNavigatedTo() may navigate again, and show() deletes
    // whatever wrapper is still pending.
    m_pendingWrapper = nullptr;
    wrapper->setParent(arrived);
    arrived->onNavigatedTo(QVariant::fromValue(wrapper));
}

void ModernPageTab::dispose()
{
    if (auto *page = qobject_cast<ModernBasePage *>(m_currentPage))
        page->dispose();
}

void ModernPageTab::componentComplete()
{
    QQuickItem::componentComplete();
    if (!m_view)
        m_view = loadControlView(this, QStringLiteral("Views/Controls/ModernPageTabView.qml"),
                                 QStringLiteral("tab"), lcPageTab());
    // The item may have entered its window before completion, when itemChange() passed the event
    // over.
    if (window())
        attached();
}

void ModernPageTab::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // Before completion the view is not there to hear the first navigation; componentComplete() comes back.
    if (change == ItemSceneChange && value.window && isComponentComplete())
        attached();
}

void ModernPageTab::attached()
{
    // One attachment counts, even with an empty initial. Moving the control to another window
    // later keeps the stack and does not open the first page again.
    if (m_loaded)
        return;
    m_loaded = true;
    if (m_initial.isEmpty())
        return;
    ModernPageTabItem first(m_title, m_initial);
    navigate(&first);
}

} // namespace Tavrel::Ui::Views::Controls
