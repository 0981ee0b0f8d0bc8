#include "tests/Support/TestEnvironment.h"

#include <gtest/gtest.h>

// For tests that need no Qt application: the main queue, if used, is drained by the test itself.
int main(int argc, char** argv)
{
    OrbelTest::isolateEnvironment();
    OrbelTest::limitProcessorFeatures();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
