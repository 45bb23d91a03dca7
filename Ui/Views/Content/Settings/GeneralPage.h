#pragma once

#include "Ui/Views/Controls/ModernBasePage.h"

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

namespace Tavrel::Ui::Views::Content::Settings {

// What the General settings page does beyond storing its rows: the restart notices of crash reports and the tab
// mode, and the switch of the caching mode, which keeps its new value only when the user confirms and then
// reloads the profile. Each flow starts from the user's flip of a switch, never from a binding.
//
// UI thread.
class GeneralPage : public Tavrel::Ui::Views::Controls::ModernBasePage
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit GeneralPage(QQuickItem *parent = nullptr);

    enum class RestartNotice { CrashReports, VerticalTabs };
    Q_ENUM(RestartNotice)

    // "Yes, restart" restarts the program; "Restart later" only closes the notice.
    Q_INVOKABLE void showRestartNotice(Tavrel::Ui::Views::Content::Settings::GeneralPage::RestartNotice notice);
    // The user flipped the caching-mode switch to `checked`.
    Q_INVOKABLE void incrementalCachingToggled(bool checked);

    QCoro::Task<> restartNotice(RestartNotice notice);
    QCoro::Task<> switchCacheMode(bool checked);
};

} // namespace Tavrel::Ui::Views::Content::Settings
