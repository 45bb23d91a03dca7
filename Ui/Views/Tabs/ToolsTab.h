#pragma once

#include "Ui/Views/Controls/ModernTab.h"

#include <QPointer>

namespace Tavrel::Ui::Views::Controls {
class ModernPageTab;
}

namespace Tavrel::Ui::Views::Tabs {

// The tools tab: at most one (its id is fixed), a page stack that starts at the tools start page. Its saved
// state is its kind alone.
//
// UI thread.
class ToolsTab : public Tavrel::Ui::Views::Controls::ModernTab
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("tabs are created by the tabs service")

public:
    explicit ToolsTab(QObject *parent = nullptr);
    ~ToolsTab() override;

    [[nodiscard]] QUrl view() const override;
    [[nodiscard]] int iconGlyph() const override { return 0xEC7A; }

    // The content view's page stack arrived: back requests go to it.
    Q_INVOKABLE void contentLoaded(Tavrel::Ui::Views::Controls::ModernPageTab *pages);

private:
    QPointer<Tavrel::Ui::Views::Controls::ModernPageTab> m_pages;
};

} // namespace Tavrel::Ui::Views::Tabs
