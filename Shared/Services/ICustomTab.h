#pragma once

#include "Shared/Models/Enums.h"

#include <QString>

#include <memory>

class QObject;

namespace Tavrel::Shared::Models {
class TabState;
}

namespace Tavrel::Shared::Services {

// What every tab content offers the tabs and session services. Two tabs with the same id are the same tab.
class ICustomTab
{
public:
    virtual ~ICustomTab() = default;

    // The content control that the tab view shows.
    [[nodiscard]] virtual QObject *customTabControl() const = 0;
    virtual void setCustomTabControl(QObject *control) = 0;
    [[nodiscard]] virtual QString customTabId() const = 0;
    // The tab's kind, set by the tabs service right after creation.
    virtual void setTab(Models::Tab tab) = 0;
    // What the session saves for this tab.
    [[nodiscard]] virtual std::shared_ptr<Models::TabState> getTabState() const = 0;
    // The system's back request offered to the current tab; true when the tab handled it.
    virtual bool backRequested() = 0;
    // Called when the tab becomes the current tab.
    virtual void requestRedraw() = 0;
    // Called once when the tab is kept (no open tab has its id), before its view is made: work begun here runs
    // while the view is built instead of after it.
    virtual void kept() {}
    // Called once when the tab is closed: ends subscriptions and timers.
    virtual void dispose() = 0;
};

} // namespace Tavrel::Shared::Services
