#include "Desktop/StartupLibraries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QRegularExpression>

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <link.h>

#include <set>
#include <string>

namespace Tavrel::Ui::Desktop {

namespace {

// The X11 platform's own plug-ins that the application object loads: the platform, its GL integration and the
// input context it makes by default.
const char *const x11Plugins[] = {"platforms/libqxcb.so", "xcbglintegrations/libqxcb-glx-integration.so",
                                  "platforminputcontexts/libcomposeplatforminputcontextplugin.so"};

std::set<std::string> loadedLibraries()
{
    std::set<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<std::set<std::string> *>(data)->insert(info->dlpi_name);
            return 0;
        },
        &names);
    return names;
}

} // namespace

StartupLibraries::StartupLibraries(const QProcessEnvironment &environment)
{
    if (!onX11(environment))
        return;
    QStringList files;
    const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const char *plugin : x11Plugins)
        files.append(plugins + QLatin1Char('/') + QLatin1StringView(plugin));
    files += qmlPluginFiles(QLibraryInfo::path(QLibraryInfo::QmlImportsPath), qmlModules());
    // The toolkit's own loaders take the same library objects, by file, and find them loaded.
    for (const QString &file : std::as_const(files)) {
        if (QFileInfo::exists(file))
            m_plugins.push_back(std::make_unique<QPluginLoader>(file));
    }
    // The toolkit calls it too, as its first Xlib call; made here before our connection is opened on the thread.
    XInitThreads();
    m_opening = std::thread(&StartupLibraries::open, this);
}

StartupLibraries::~StartupLibraries()
{
    release();
}

void StartupLibraries::open()
{
    for (const std::unique_ptr<QPluginLoader> &plugin : m_plugins)
        (void)plugin->load();
    // Asking a screen for its GLX extensions makes the vendor library load the screen's driver, whichever it is.
    const std::set<std::string> before = loadedLibraries();
    m_display = XOpenDisplay(nullptr);
    if (!m_display)
        return;
    (void)glXQueryExtensionsString(m_display, DefaultScreen(m_display));
    // Closing our connection lets the vendor library unload the driver wherever the toolkit holds no GL screen of
    // its own (it could not make a GL context): kept, it is not loaded a second time, nor left behind unloaded
    // with what it allocated.
    for (const std::string &name : loadedLibraries()) {
        if (!before.contains(name))
            (void)dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

void StartupLibraries::release()
{
    if (m_opening.joinable())
        m_opening.join();
    if (m_display)
        XCloseDisplay(m_display);
    m_display = nullptr;
}

bool StartupLibraries::onX11(const QProcessEnvironment &environment)
{
    const QString platforms = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    if (!platforms.isEmpty())
        return platforms.section(QLatin1Char(';'), 0, 0) == QLatin1StringView("xcb");
    return !environment.value(QStringLiteral("DISPLAY")).isEmpty()
           && environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
}

QStringList StartupLibraries::qmlModules()
{
    // Those the views import and those these import in turn: the style falls back on Basic, and QtQml brings
    // QtQml.WorkerScript, whose library the program does not link.
    return {QStringLiteral("QtQml.WorkerScript"),     QStringLiteral("QtQuick.Templates"),
            QStringLiteral("QtQuick.Controls.impl"),  QStringLiteral("QtQuick.Controls"),
            QStringLiteral("QtQuick.Controls.Basic"), QStringLiteral("QtQuick.Layouts")};
}

QStringList StartupLibraries::qmlPluginFiles(const QString &importFolder, const QStringList &modules)
{
    static const QRegularExpression pluginLine(
        QStringLiteral("^\\s*(?:optional\\s+)?plugin\\s+(\\S+)(?:\\s+(\\S+))?"));
    QStringList files;
    for (const QString &module : modules) {
        const QDir folder(importFolder + QLatin1Char('/') + QString(module).replace(QLatin1Char('.'), QLatin1Char('/')));
        QFile qmldir(folder.filePath(QStringLiteral("qmldir")));
        if (!qmldir.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        while (!qmldir.atEnd()) {
            const QRegularExpressionMatch match = pluginLine.match(QString::fromUtf8(qmldir.readLine()));
            if (!match.hasMatch())
                continue;
            const QDir where(match.captured(2).isEmpty() ? folder.path() : folder.filePath(match.captured(2)));
            files.append(where.filePath(QStringLiteral("lib") + match.captured(1) + QStringLiteral(".so")));
        }
    }
    return files;
}

} // namespace Tavrel::Ui::Desktop
