#include "Bindings/CodecModules.h"
#include "Ui/Application.h"
#include "tests/Support/TestEnvironment.h"

#include <QLocale>
#include <gtest/gtest.h>

// The UI suite runs under the program's own application class, so that what an event handler raises takes the
// program's road (caught where the event is delivered) instead of unwinding through the test. Being defined
// here, this main is the one the suite links; the support library's plain one stays for the other suites.
int main(int argc, char **argv)
{
    Tavrel::Testing::pinProcessEnvironment();
    Tavrel::Ui::Application app(argc, argv);
    // As the program does before its first decodes: the fake server's threads and the decoding workers read
    // images side by side from the start.
    Tavrel::Bindings::CodecModules::makePlugins();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new Tavrel::Testing::FreshHomeListener);
    return RUN_ALL_TESTS();
}
