/*
 * Checks which plug-in files are worked out from qmldir files, that these are already loaded
 * before a QML engine needs them, and in which environments X11 is expected. The first test builds
 * its own import folder with small qmldir files, while the second uses the real one of the
 * installed Qt. The second compares the objects loaded into the process before and after an engine
 * makes a component, so its order matters: open the libraries, take the snapshot, then start the
 * engine. The third gives made-up environments to the X11 decision.
 */
#include "Desktop/StartupLibraries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcessEnvironment>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <link.h>

namespace Tavrel::Testing {
namespace {

using Ui::Desktop::StartupLibraries;

// A failed assertion returns from this helper only, not from the calling test, which goes on
// without that qmldir file. The file is closed, and so written out, when the helper returns.
void writeQmldir(const QString &folder, const QByteArray &text)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/qmldir"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST(StartupLibrariesTest, ThePluginFilesAreThoseTheModulesQmldirFilesName)
{
    QTemporaryDir imports;
    ASSERT_TRUE(imports.isValid());
    const QString root = imports.path();
    // The linktarget and classname lines mention the plug-in too, but the plugin line alone gives
    // the file: "plugin someplugin" becomes libsomeplugin.so in the module's folder.
    writeQmldir(root + QStringLiteral("/Some/Module"),
                "module Some.Module\nlinktarget Qt6::someplugin\nplugin someplugin\nclassname SomePlugin\n"
                "typeinfo plugins.qmltypes\nprefer :/qt-project.org/imports/Some/Module/\n");
    writeQmldir(root + QStringLiteral("/Some/Optional"),
                "module Some.Optional\noptional plugin optionalplugin\nclassname OptionalPlugin\n"
                "import QtQml auto\ndepends QtQuick\n");
    // The indented line has to be read as well, and its second word is a folder below the
    // module's: "plugin twice sub" gives sub/libtwice.so. One qmldir may name several plug-ins.
    writeQmldir(root + QStringLiteral("/Some/Elsewhere"), "module Some.Elsewhere\n  plugin twice sub\nplugin again\n");
    writeQmldir(root + QStringLiteral("/Some/Types"), "module Some.Types\nButton 1.0 Button.qml\n");

    // Some.Missing has no folder and Some.Types names no plug-in, so both add nothing and cause no
    // gap. The result keeps the order in which the modules are asked for.
    const QStringList files = StartupLibraries::qmlPluginFiles(
        root, {QStringLiteral("Some.Module"), QStringLiteral("Some.Missing"), QStringLiteral("Some.Optional"),
               QStringLiteral("Some.Elsewhere"), QStringLiteral("Some.Types")});
    EXPECT_EQ(files, QStringList({root + QStringLiteral("/Some/Module/libsomeplugin.so"),
                                  root + QStringLiteral("/Some/Optional/liboptionalplugin.so"),
                                  root + QStringLiteral("/Some/Elsewhere/sub/libtwice.so"),
                                  root + QStringLiteral("/Some/Elsewhere/libagain.so")}));
}

// Asks the dynamic loader for the objects in the process now. Paths are made canonical so that a
// library reached through a symbolic link compares equal to its real file.
QSet<QString> loadedObjects()
{
    QSet<QString> names;
    // The C callback cannot capture, so the set travels through the data pointer.
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            // The main program is usually reported with an empty name and is left out.
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<QSet<QString> *>(data)->insert(QFileInfo(QString::fromLocal8Bit(info->dlpi_name)).canonicalFilePath());
            // Any other value would end the walk at this object.
            return 0;
        },
        &names);
    return names;
}

// The engine, importing what the main window imports, opens no plug-in of its own: the loading thread that
// compiles the window would otherwise wait for the dynamic loader behind the GL driver.
TEST(StartupLibrariesTest, TheEngineOpensNoPluginOfTheModulesTheProgramImports)
{
    // Made canonical like the names from loadedObjects(), or the prefix check at the end would
    // match nothing.
    const QString importFolder = QFileInfo(QLibraryInfo::path(QLibraryInfo::QmlImportsPath)).canonicalFilePath();
    QProcessEnvironment x11;
    x11.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Its end waits for the opening thread; with no X display there is no driver to find.
    { const StartupLibraries libraries(x11); }
    const QStringList files = StartupLibraries::qmlPluginFiles(importFolder, StartupLibraries::qmlModules());
    // With an empty list the loops below would pass without checking a file.
    ASSERT_FALSE(files.isEmpty());
    for (const QString &file : files)
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();

    // Taken after the StartupLibraries object has ended, so this also shows that the libraries
    // stay loaded beyond its life.
    const QSet<QString> before = loadedObjects();
    for (const QString &file : files)
        EXPECT_TRUE(before.contains(QFileInfo(file).canonicalFilePath())) << file.toStdString();

    QQmlEngine engine;
    QQmlComponent component(&engine);
    // Basic is imported by name, so no style is picked at run time. The item uses types from
    // several of the modules, and creating it makes the engine do more than compile the imports.
    component.setData("import QtQuick\nimport QtQuick.Controls.Basic\nimport QtQuick.Controls.impl\n"
                      "import QtQuick.Templates as T\nimport QtQuick.Layouts\n"
                      "ColumnLayout { Button { text: \"A\" } T.Label {} WorkerScript {} }\n",
                      QUrl(QStringLiteral("qrc:/tests/StartupLibrariesTest.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    const std::unique_ptr<QObject> object(component.create());
    ASSERT_NE(object, nullptr);
    // Only objects new since the snapshot are looked at, and new ones outside the import folder
    // are allowed. The added slash keeps a neighbouring folder whose name starts the same from
    // matching.
    for (const QString &name : loadedObjects() - before)
        EXPECT_FALSE(name.startsWith(importFolder + QLatin1Char('/'))) << name.toStdString();
}

// A chosen platform list is judged by its first entry: "xcb;wayland" counts as X11 even with a
// Wayland display, "wayland;xcb" does not even with DISPLAY set. Without a choice, DISPLAY counts
// only when no Wayland display is named.
TEST(StartupLibrariesTest, OpensLibrariesOnlyWhereTheToolkitComesUpOnX11)
{
    struct Case
    {
        const char *platform;
        const char *display;
        const char *waylandDisplay;
        bool x11;
    };
    const Case cases[] = {
        {"xcb", nullptr, nullptr, true},
        {"xcb;wayland", nullptr, "wayland-0", true},
        {"wayland;xcb", ":0", "wayland-0", false},
        {"offscreen", ":0", nullptr, false},
        {nullptr, ":0", nullptr, true},
        {nullptr, ":0", "wayland-0", false},
        {nullptr, nullptr, nullptr, false},
    };
    for (const Case &c : cases) {
        // Null fields leave their variable out altogether rather than setting it to empty text.
        QProcessEnvironment environment;
        if (c.platform)
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(c.platform));
        if (c.display)
            environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
        if (c.waylandDisplay)
            environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLatin1(c.waylandDisplay));
        EXPECT_EQ(StartupLibraries::onX11(environment), c.x11)
            << (c.platform ? c.platform : "-") << " " << (c.display ? c.display : "-") << " "
            << (c.waylandDisplay ? c.waylandDisplay : "-");
    }
}

} // namespace
} // namespace Tavrel::Testing
