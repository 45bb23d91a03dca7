#pragma once

#include "Shared/Models/Main/Category.h"
#include "Shared/Models/SearchState.h"
#include "Ui/Views/Controls/ModernTab.h"
#include "Ui/Views/Tabs/Content/SearchResults.h"

namespace Tavrel::Ui::Views::Tabs {

// One server search in a tab of its own. A search by text, a restored search and an empty one each get a new
// random id, so they always open a new tab; a category's search is known by the category's id, so asking for it
// again selects the open tab. Nothing is searched before the tab is first shown.
class SearchResultsTab : public Tavrel::Ui::Views::Controls::ModernTab
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("tabs are created by the tabs service")
    Q_PROPERTY(Tavrel::Ui::Views::Tabs::Content::SearchResults *tabContent READ tabContent CONSTANT)

public:
    // An empty search: the whole library.
    SearchResultsTab();
    explicit SearchResultsTab(const QString &query);
    explicit SearchResultsTab(const Shared::Models::SearchState &state);
    // Every search of the tab limited to the category.
    explicit SearchResultsTab(const Shared::Models::Main::Category &category);
    ~SearchResultsTab() override;

    [[nodiscard]] QUrl view() const override;
    [[nodiscard]] int iconGlyph() const override { return 0xE11A; }
    [[nodiscard]] std::shared_ptr<Shared::Models::TabState> getTabState() const override;
    [[nodiscard]] Content::SearchResults *tabContent() const { return m_content; }

    Q_INVOKABLE void refreshCommand();

    // "Search_" and a fresh random non-negative 32-bit number.
    [[nodiscard]] static QString randomTabId();

private:
    Content::SearchResults *m_content;
};

} // namespace Tavrel::Ui::Views::Tabs
