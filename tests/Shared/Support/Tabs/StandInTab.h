#pragma once

#include "Shared/Models/TabState.h"
#include "Shared/Services/ICustomTab.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

namespace Tavrel::Testing {

// The base of the stand-ins for the desktop's tab classes: the tab id, the kind the tabs service sets, and a
// journal of what the services asked of each tab ("new Settings", "kind Settings 7", "redraw Settings",
// "dispose Settings", "back Settings"), in order, shared by every tab of the process.
class StandInTab : public Shared::Services::ICustomTab
{
public:
    explicit StandInTab(QString id);
    ~StandInTab() override;

    [[nodiscard]] QObject *customTabControl() const override;
    void setCustomTabControl(QObject *control) override;
    [[nodiscard]] QString customTabId() const override { return m_id; }
    void setTab(Shared::Models::Tab tab) override;
    [[nodiscard]] std::shared_ptr<Shared::Models::TabState> getTabState() const override;
    bool backRequested() override;
    void requestRedraw() override;
    void kept() override;
    void dispose() override;

    [[nodiscard]] std::optional<Shared::Models::Tab> kind() const { return m_kind; }
    [[nodiscard]] int disposeCount() const { return m_disposeCount; }
    [[nodiscard]] int redrawCount() const { return m_redrawCount; }
    // What backRequested() answers.
    void setHandlesBack(bool handles) { m_handlesBack = handles; }

    [[nodiscard]] static QStringList &journal();

protected:
    QString m_id;
    std::optional<Shared::Models::Tab> m_kind;

private:
    QPointer<QObject> m_control;
    int m_disposeCount = 0;
    int m_redrawCount = 0;
    bool m_handlesBack = false;
};

} // namespace Tavrel::Testing
