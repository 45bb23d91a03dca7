#include "tests/Support/TestEnvironment.h"

#include <QGuiApplication>
#include <QLocale>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    Tavrel::Testing::pinProcessEnvironment();
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new Tavrel::Testing::FreshHomeListener);
    return RUN_ALL_TESTS();
}
