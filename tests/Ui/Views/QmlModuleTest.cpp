#include "tests/Ui/Support/QmlHarness.h"

#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QStringList>
#include <QUrl>
#include <gtest/gtest.h>

namespace Tavrel::Testing {
namespace {

// The QML files of a module as the program carries them, by their resource addresses, sorted.
QStringList qmlFilesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}

// Every file of the views' module and of the controls style compiles in the program's own engine, with its
// types registered and its services there, and not one of them prints a warning: a file that names a type,
// a property or an import the program lacks fails here, whether or not some test opens it.
TEST(QmlModuleTest, EveryFileOfTheModuleLoadsInTheProgramsEngineWithoutWarnings)
{
    QmlWarnings warnings;
    MainWindowHarness harness;
    ASSERT_TRUE(harness.start());
    const QStringList files =
        qmlFilesUnder(QStringLiteral(":/Tavrel/Ui")) + qmlFilesUnder(QStringLiteral(":/Tavrel/Style"));
    // The module's files are many: a folder the module no longer carries would leave next to nothing here.
    ASSERT_TRUE(files.contains(QStringLiteral(":/Tavrel/Ui/Views/MainWindow.qml"))) << files.join(u' ').toStdString();
    ASSERT_TRUE(files.contains(QStringLiteral(":/Tavrel/Ui/Theme.qml")));
    ASSERT_TRUE(files.contains(QStringLiteral(":/Tavrel/Style/Button.qml")));
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        QQmlComponent component(harness.engine(), QUrl(QStringLiteral("qrc") + file));
        EXPECT_EQ(component.status(), QQmlComponent::Ready) << component.errorString().toStdString();
    }
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

} // namespace
} // namespace Tavrel::Testing
