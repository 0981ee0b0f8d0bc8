#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// A test that needs an optional library the program finds at run time (libmediainfo, FFmpeg's
// zscale filter): skipped where it is missing, which a developer's machine may be, but failed in
// continuous integration (CI=true), which installs every one of them, so that a missing library
// there never lets the test pass without checking anything.
namespace OrbelTest {

inline bool runningInContinuousIntegration()
{
    const char* value = std::getenv("CI");
    return value && strcasecmp(value, "true") == 0;
}

} // namespace OrbelTest

// Returns from the test (skipped, or failed in continuous integration) unless `installed`;
// `what` names the missing piece.
#define ORBEL_SKIP_UNLESS_INSTALLED(installed, what)                                                                   \
    do {                                                                                                               \
        if (!(installed)) {                                                                                            \
            if (::OrbelTest::runningInContinuousIntegration())                                                         \
                FAIL() << what << " is not installed, which continuous integration must have (CI=true)";               \
            else                                                                                                       \
                GTEST_SKIP() << what << " is not installed";                                                           \
        }                                                                                                              \
    } while (false)
