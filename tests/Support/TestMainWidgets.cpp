#include "Platform/Dispatch/DispatchQt.h"
#include "tests/Support/TestEnvironment.h"

#include <QApplication>
#include <gtest/gtest.h>

// For tests of views and of code that posts to the main queue through Qt's event loop: the
// application's event loop (and dispatch_main_queue_run_until) drains the main queue.
int main(int argc, char** argv)
{
    OrbelTest::isolateEnvironment();
    OrbelTest::limitProcessorFeatures();
    QApplication app(argc, argv);
    dispatchInstallQtMainQueueIntegration();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
