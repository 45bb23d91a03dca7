#pragma once

#include "Shared/Models/Enums.h"
#include "Shared/Services/ICustomTab.h"
#include "Shared/Services/KindTypeMap.h"
#include "Shared/Services/TabListModel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <qcoro/qcorotask.h>

#include <memory>

namespace Tavrel::Shared::Services {

class IDispatcherService;

// What the host page's tab strip shows: the open tabs, the current one and the full-screen state, and the one
// way to open a tab. A tab's content is open only once: opening a tab whose id is already open selects the
// open one and throws the new instance away.
//
// UI thread, except openTab(), which may be called from any thread.
class TabsService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Tavrel::Shared::Services::TabListModel *tabItems READ tabItemsModel CONSTANT)
    // The current tab as a row of tabItems, for the tab view's two-way binding; -1 for none, and also while
    // the current tab is one that has been closed.
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool fullscreen READ fullscreen WRITE setFullscreen NOTIFY fullscreenChanged)
    Q_PROPERTY(bool windowed READ windowed NOTIFY windowedChanged)

public:
    explicit TabsService(std::shared_ptr<IDispatcherService> dispatcher, QObject *parent = nullptr);
    ~TabsService() override;

    // Registers the tab class for a kind, with the constructors that openTab() may use (see KindTypeMap):
    //   mapTabToType<SettingsTab>(Tab::Settings)
    //   mapTabToType<ArchiveTab, Constructor<Archive, QList<Archive>>, Constructor<Archive, ArchiveTabState>>(
    //       Tab::Archive)
    // A kind is registered once; a second registration raises DuplicateKeyError and keeps the first.
    template<typename T, typename... Signature>
    void mapTabToType(Models::Tab kind)
    {
        m_tabMap.map<T, Signature...>(kind);
    }
    // Another class for a kind already mapped (a test's stand-in for the program's own).
    template<typename T, typename... Signature>
    void remapTabToType(Models::Tab kind)
    {
        m_tabMap.unmap(kind);
        m_tabMap.map<T, Signature...>(kind);
    }
    [[nodiscard]] bool isTabMapped(Models::Tab kind) const { return m_tabMap.contains(kind); }

    // Opens a tab of the kind, built from the arguments, and returns at once; nothing waits for it. From
    // another thread it moves to this service's thread first. When no tab with the new tab's id is open it is
    // appended (and, with select, made current through the dispatcher); otherwise the new instance is disposed
    // and, with select, the open tab is made current. A kind without a registered tab class, or arguments that
    // fit none of its constructors, open nothing: the user gets a notification. tabOpened() tells when it is done.
    void openTab(Models::Tab kind, bool select = true, QVariantList arguments = {});
    // The tab strip's command: a tab of the kind, selected, without arguments.
    Q_INVOKABLE void openTabCommand(Tavrel::Shared::Models::Tab kind);

    // The first open tab with this id (compared exactly), or none.
    [[nodiscard]] std::shared_ptr<ICustomTab> getTabFromId(const QString &id) const;
    // Disposes the tab, then removes it. The current tab stays what it was, even when it is this one; the tab
    // view picks the next selection. A tab that is not open is left alone.
    void closeTab(const std::shared_ptr<ICustomTab> &tab);
    Q_INVOKABLE void closeTabAt(int index);
    // Disposes every tab in strip order, then empties the list. The current tab stays what it was.
    void closeAllTabs();

    // Moves the tab at row `from` to row `to`, the others closing up behind it; the current tab stays current
    // at its new row. A row outside the list, or the same row twice, moves nothing.
    Q_INVOKABLE void moveTab(int from, int to);

    // Offers the system's back request to the current tab; true when it handled it.
    Q_INVOKABLE bool backRequested();

    [[nodiscard]] TabListModel *tabItemsModel() const { return m_items; }
    [[nodiscard]] const QList<std::shared_ptr<ICustomTab>> &tabItems() const { return m_items->tabs(); }

    [[nodiscard]] std::shared_ptr<ICustomTab> currentTab() const { return m_currentTab; }
    // A different tab (none included): changing notification, store, a redraw request to the new tab, changed
    // notification. The same tab: nothing at all.
    void setCurrentTab(std::shared_ptr<ICustomTab> tab);
    [[nodiscard]] int currentIndex() const;
    // A row outside the list selects none.
    void setCurrentIndex(int index);

    [[nodiscard]] bool fullscreen() const { return m_fullscreen; }
    void setFullscreen(bool fullscreen);
    [[nodiscard]] bool windowed() const { return !m_fullscreen; }

Q_SIGNALS:
    void currentTabChanging();
    void currentTabChanged();
    void currentIndexChanged();
    void fullscreenChanging();
    void windowedChanging();
    void fullscreenChanged();
    void windowedChanged();
    // An openTab() has finished: `added` when the tab was appended, false when a tab with its id was open.
    void tabOpened(const QString &tabId, bool added);

private:
    QCoro::Task<> openOnThisThread(Models::Tab kind, bool select, QVariantList arguments);
    std::shared_ptr<ICustomTab> createTab(Models::Tab kind, const QVariantList &arguments);
    void disposeTab(const std::shared_ptr<ICustomTab> &tab);
    void updateCurrentIndex();

    std::shared_ptr<IDispatcherService> m_dispatcher;
    KindTypeMap<Models::Tab, ICustomTab> m_tabMap{QStringLiteral("tab")};
    TabListModel *m_items;
    std::shared_ptr<ICustomTab> m_currentTab;
    int m_lastCurrentIndex = -1;
    bool m_fullscreen = false;
};

} // namespace Tavrel::Shared::Services
