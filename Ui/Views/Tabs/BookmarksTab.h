#pragma once

#include "Ui/Views/Controls/ModernTab.h"
#include "Ui/Views/Tabs/Content/Bookmarks.h"

namespace Tavrel::Ui::Views::Tabs {

// The bookmarks tab: at most one (its id is fixed), its strip control a refresh button and a menu with the
// migration, the export and the import; its saved state is its kind alone.
class BookmarksTab : public Tavrel::Ui::Views::Controls::ModernTab
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("tabs are created by the tabs service")
    Q_PROPERTY(Tavrel::Ui::Views::Tabs::Content::Bookmarks *tabContent READ tabContent CONSTANT)

public:
    explicit BookmarksTab(QObject *parent = nullptr);
    ~BookmarksTab() override;

    [[nodiscard]] QUrl view() const override;
    [[nodiscard]] int iconGlyph() const override { return 0xE728; }
    [[nodiscard]] Content::Bookmarks *tabContent() const { return m_content; }

private:
    Content::Bookmarks *m_content;
};

} // namespace Tavrel::Ui::Views::Tabs
