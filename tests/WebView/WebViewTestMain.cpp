#include "Desktop/SharedGlContext.h"
#include "Ui/Application.h"
#include "Ui/WebEngineSetup.h"
#include "tests/Support/TestEnvironment.h"

#include <QLocale>
#include <gtest/gtest.h>

// The browser engine is set up as the program sets it up, before the application object.
int main(int argc, char **argv)
{
    Tavrel::Testing::pinProcessEnvironment();
    Tavrel::Ui::WebEngineSetup::prepare();
    Tavrel::Ui::Application app(argc, argv);
    Tavrel::Ui::Desktop::SharedGlContext sharedContext;
    sharedContext.install();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new Tavrel::Testing::FreshHomeListener);
    return RUN_ALL_TESTS();
}
