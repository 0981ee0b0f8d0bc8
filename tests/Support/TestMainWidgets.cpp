#include "tests/Support/TestEnvironment.h"

#include <QApplication>
#include <gtest/gtest.h>

// For tests of views and of code that posts to the main queue through Qt's event loop.
int main(int argc, char** argv)
{
    OrbelTest::isolateEnvironment();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
