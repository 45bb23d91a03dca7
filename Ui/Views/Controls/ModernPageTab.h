#pragma once

#include "Ui/Views/Controls/ModernPageTabItems.h"
#include "Ui/Views/Controls/ModernPageTabWrapper.h"

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace Tavrel::Ui::Views::Controls {

class ModernPageTabItem;

// A small page stack inside a tab (settings, tools): a back button and a breadcrumb over a frame that shows
// the last entry's page. The first time the control is in a window it opens `initial` under `title`; pages
// open further pages with navigate(), the user goes back with the back button, an earlier breadcrumb entry or
// the tab's go-back request (goBack()). The stack is `mainBreadcrumbItems` alone: the frame keeps no history,
// it is told which page to show, sliding in from the right (forward) or the left (back), and reports the page
// it made with pageShown(). Every page is a ModernBasePage and receives a fresh wrapper on each arrival.
//
// The look is ModernPageTabView.qml, made as this item's child once the item is complete.
//
// UI thread.
class ModernPageTab : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QUrl initial READ initial WRITE setInitial NOTIFY initialChanged)
    Q_PROPERTY(Tavrel::Ui::Views::Controls::ModernPageTabItems *mainBreadcrumbItems READ mainBreadcrumbItems CONSTANT)
    // A second stack that goBackExtra() pops; the program itself adds nothing to it.
    Q_PROPERTY(Tavrel::Ui::Views::Controls::ModernPageTabItems *extraItems READ extraItems CONSTANT)
    // The page the frame shows, or null.
    Q_PROPERTY(QQuickItem *currentPage READ currentPage NOTIFY currentPageChanged)

public:
    explicit ModernPageTab(QQuickItem *parent = nullptr);

    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString &title);
    [[nodiscard]] QUrl initial() const { return m_initial; }
    void setInitial(const QUrl &initial);
    [[nodiscard]] ModernPageTabItems *mainBreadcrumbItems() const { return m_mainItems; }
    [[nodiscard]] ModernPageTabItems *extraItems() const { return m_extraItems; }
    [[nodiscard]] QQuickItem *currentPage() const { return m_currentPage; }

    // Opens the page of `item` as a new last entry, also when an equal entry is listed already.
    Q_INVOKABLE void navigate(Tavrel::Ui::Views::Controls::ModernPageTabItem *item);
    // Back one entry of the stack; false (and nothing changes) with fewer than two.
    Q_INVOKABLE bool goBackMain();
    // Drops the last extra entry (the frame is not touched); false with fewer than two.
    Q_INVOKABLE bool goBackExtra();
    // goBackExtra(), else goBackMain(): whether anything went back.
    Q_INVOKABLE bool goBack();
    // The breadcrumb's entry `index` was clicked: back to it, unless it is the last one.
    Q_INVOKABLE void breadcrumbItemClicked(int index);
    // The frame's report: it made `page` for the navigation it was last asked for.
    Q_INVOKABLE void pageShown(QQuickItem *page);
    // Disposes of the page shown (the tab is closing).
    Q_INVOKABLE void dispose();

Q_SIGNALS:
    void titleChanged();
    void initialChanged();
    void currentPageChanged();
    // The frame is to show `page` in place of the page it shows, sliding in from the right or from the left.
    void frameNavigation(const QUrl &page, bool fromRight);

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void attached();
    void show(const ModernPageTabItem *entry, bool fromRight);

    QString m_title;
    QUrl m_initial;
    ModernPageTabItems *m_mainItems;
    ModernPageTabItems *m_extraItems;
    QPointer<QQuickItem> m_currentPage;
    // Made for the navigation the frame has not reported yet; the page that arrives takes it over.
    QPointer<ModernPageTabWrapper> m_pendingWrapper;
    bool m_loaded = false;
    QPointer<QQuickItem> m_view;
};

} // namespace Tavrel::Ui::Views::Controls
