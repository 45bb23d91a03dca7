/*
 * Holds the state that the fuzz targets share across inputs: one Qt application, a silent message
 * handler and one scratch folder, each made on first use.
 */
#include "tests/fuzz/FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace Tavrel::Fuzz {

namespace {

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // Must come before the application is built, which is when Qt loads its platform plug-in.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QGuiApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "tavrel-fuzz";
    static char *argv[] = {name, nullptr};
    // Kept to the end of the process: the readers run between any two inputs.
    static std::unique_ptr<QGuiApplication> application = std::make_unique<QGuiApplication>(argc, argv);
    qInstallMessageHandler(dropMessage);
}

QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

QString scratchFolder()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tavrel-fuzz-XXXXXX"));
    return folder.path();
}

} // namespace Tavrel::Fuzz
