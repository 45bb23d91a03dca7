/*
 * Runs the tests with a 2 MiB file system requested before the Qt application starts and taken
 * away only after that object is destroyed.
 */
#include "tests/Support/TestEnvironment.h"
#include "tests/full-disk/SmallDisk.h"

#include <QGuiApplication>
#include <QLocale>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Before the application object, whose start may begin threads.
    Tavrel::Testing::SmallDisk::mount(qint64(2) << 20);
    Tavrel::Testing::pinProcessEnvironment();
    // Declared outside the block so that the result outlives the application object.
    int status = 0;
    {
        QGuiApplication app(argc, argv);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ::testing::InitGoogleTest(&argc, argv);
        ::testing::UnitTest::GetInstance()->listeners().Append(new Tavrel::Testing::FreshHomeListener);
        status = RUN_ALL_TESTS();
    }
    Tavrel::Testing::SmallDisk::unmount();
    return status;
}
