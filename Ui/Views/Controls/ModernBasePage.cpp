/*
 * Passes a page's navigation events on to QML as signals and sends row clicks back to the tab,
 * which it reaches through the wrapper stored on arrival.
 */
#include "Ui/Views/Controls/ModernBasePage.h"

#include "Ui/Views/Controls/ModernInput.h"
#include "Ui/Views/Controls/ModernPageTab.h"
#include "Ui/Views/Controls/ModernPageTabItem.h"

namespace Tavrel::Ui::Views::Controls {

ModernBasePage::ModernBasePage(QQuickItem *parent) : QQuickItem(parent) {}

void ModernBasePage::onNavigatedTo(const QVariant &navigationParameter)
{
    if (auto *wrapper = navigationParameter.value<ModernPageTabWrapper *>()) {
        // Stored before either signal, so handlers of navigatedTo() already see the new wrapper.
        m_wrapper = wrapper;
        Q_EMIT wrapperChanged();
    }
    Q_EMIT navigatedTo();
}

void ModernBasePage::onNavigatingFrom()
{
    Q_EMIT navigatingFrom();
}

void ModernBasePage::dispose()
{
    Q_EMIT disposed();
}

void ModernBasePage::pageButtonClick(QObject *sender)
{
    if (!parentItem())
        return;
    const auto *row = qobject_cast<ModernInput *>(sender);
    auto *item = row ? qobject_cast<ModernPageTabItem *>(row->tag()) : nullptr;
    // m_wrapper is a QPointer that becomes null when the wrapper is destroyed, so it is checked on
    // each click.
    if (!item || !m_wrapper || !m_wrapper->tab())
        return;
    m_wrapper->tab()->navigate(item);
}

} // namespace Tavrel::Ui::Views::Controls
