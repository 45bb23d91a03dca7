#pragma once

#include "Ui/Views/Controls/ModernBasePage.h"

#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

namespace Tavrel::Ui::Views::Content::Settings {

// What the Server settings page adds to its view model: the save dialog in which the user picks where the
// database backup goes. Everything else on the page is the view model's.
//
// UI thread.
class ServerPage : public Tavrel::Ui::Views::Controls::ModernBasePage
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ServerPage(QQuickItem *parent = nullptr);

    // The save dialog in the Downloads folder, suggesting `name` with `type`; empty when cancelled.
    static QCoro::Task<QString> askBackupLocation(QString name, QString type);
};

} // namespace Tavrel::Ui::Views::Content::Settings
