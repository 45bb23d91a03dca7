#pragma once

#include <QString>
#include <QUrl>

namespace Tavrel::Ui::Resources {

// The address of a file of the QML module "Tavrel.Ui", from its path in the Ui folder
// ("Views/Main/LoadingPageView.qml").
[[nodiscard]] inline QUrl moduleUrl(const QString &path)
{
    return QUrl(QStringLiteral("qrc:/Tavrel/Ui/") + path);
}

} // namespace Tavrel::Ui::Resources
