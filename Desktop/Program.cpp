#include "Desktop/Program.h"

#include "Bindings/CodecModules.h"
#include "Desktop/DummyEntryPoint.h"
#include "Ui/App.h"
#include "Ui/Init.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Tavrel_UiPlugin)

namespace Tavrel::Ui::Desktop {

int Program::main(int argc, char **argv)
{
    Ui::Init::earlyInit(std::make_shared<DummyEntryPoint>());
    Tavrel::Bindings::CodecModules::registerDefault();

    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Tavrel"));
    QGuiApplication::setDesktopFileName(QStringLiteral(TAVREL_APP_ID));

    App app;
    app.initialize();
    QQmlApplicationEngine engine;
    if (!app.onFrameworkInitializationCompleted(engine))
        return 1;
    return QGuiApplication::exec();
}

} // namespace Tavrel::Ui::Desktop
