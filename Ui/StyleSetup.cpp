#include "Ui/StyleSetup.h"

#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

// The style is a static QML module; importing its plugin here links it into whoever chooses it.
Q_IMPORT_QML_PLUGIN(Tavrel_StylePlugin)

namespace Tavrel::Ui::Style {

void use()
{
    QQuickStyle::setStyle(QStringLiteral("Tavrel.Style"));
    QQuickStyle::setFallbackStyle(QStringLiteral("Basic"));
}

} // namespace Tavrel::Ui::Style
