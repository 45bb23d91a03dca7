#pragma once

#include "Ui/Views/Controls/ModernPageTabWrapper.h"

#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace Tavrel::Ui::Views::Controls {

// The root of every page shown in a ModernPageTab. On each arrival the page keeps the wrapper it receives
// (its stack and its entry's parameter) and then emits navigatedTo(); before another page replaces it, it
// emits navigatingFrom(). Pages that react do so in those handlers, after the base has run. Rows that open
// a page hand themselves to pageButtonClick().
//
// UI thread.
class ModernBasePage : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // Null until the first arrival.
    Q_PROPERTY(Tavrel::Ui::Views::Controls::ModernPageTabWrapper *wrapper READ wrapper NOTIFY wrapperChanged)

public:
    explicit ModernBasePage(QQuickItem *parent = nullptr);

    [[nodiscard]] ModernPageTabWrapper *wrapper() const { return m_wrapper; }

    // The frame's arrival: a wrapper becomes `wrapper`, anything else leaves it as it was.
    virtual void onNavigatedTo(const QVariant &navigationParameter);
    virtual void onNavigatingFrom();
    // The tab that shows the page is closing.
    virtual void dispose();

    // A row whose `tag` holds a ModernPageTabItem opens that page in this page's stack. Nothing happens while
    // the page is shown nowhere, before its first arrival, or for a sender without such a tag.
    Q_INVOKABLE void pageButtonClick(QObject *sender);

Q_SIGNALS:
    void wrapperChanged();
    void navigatedTo();
    void navigatingFrom();
    void disposed();

private:
    QPointer<ModernPageTabWrapper> m_wrapper;
};

} // namespace Tavrel::Ui::Views::Controls
