#pragma once

#include "Shared/Models/SearchState.h"
#include "Shared/Models/SearchTabState.h"
#include "Ui/Views/Controls/ModernTab.h"

#include <QUrl>

#include <memory>

namespace Tavrel::Testing {

// The content view of the stand-in tabs: reads its tab without guarding it and offers a component to the strip.
[[nodiscard]] inline QUrl standInTabView()
{
    return QUrl::fromLocalFile(QStringLiteral(TAVREL_SOURCE_DIR "/tests/Ui/Tabs/StandInTabView.qml"));
}

// A tab of a kind that has no class of its own yet.
class StandInTab : public Tavrel::Ui::Views::Controls::ModernTab
{
    Q_OBJECT

public:
    explicit StandInTab(const QString &id = QStringLiteral("StandIn"))
    {
        setCustomTabId(id);
        setHeader(id);
    }

    [[nodiscard]] QUrl view() const override { return standInTabView(); }

    using ModernTab::setHeader;
};

class StandInBookmarksTab : public StandInTab
{
    Q_OBJECT

public:
    StandInBookmarksTab() : StandInTab(QStringLiteral("Bookmarks")) {}
};

// A search tab that saves and restores its query, as the session needs.
class StandInSearchTab : public StandInTab
{
    Q_OBJECT

public:
    explicit StandInSearchTab(const Shared::Models::SearchState &search)
        : StandInTab(QStringLiteral("Search_") + search.query), m_search(search)
    {
    }

    [[nodiscard]] std::shared_ptr<Shared::Models::TabState> getTabState() const override
    {
        return std::make_shared<Shared::Models::SearchTabState>(m_search);
    }

private:
    Shared::Models::SearchState m_search;
};

} // namespace Tavrel::Testing
