#include "tests/Support/SkipUnlessInstalled.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Whether the test went on past the check.
bool g_checked = false;

void testNeeding(bool installed)
{
    ORBEL_SKIP_UNLESS_INSTALLED(installed, "libexample");
    g_checked = true;
}

} // namespace

// A missing library skips a test on a developer's machine and fails it in continuous
// integration; either way the test stops there.
TEST(SkipUnlessInstalled, SkipsOnlyOutsideContinuousIntegration)
{
    using Type = ::testing::TestPartResult::Type;
    struct Case {
        const char* ci; // the CI variable, unset when null
        bool installed;
        std::optional<Type> result; // what the test reports, nothing when it goes on
    };
    const Case cases[] = {
        {nullptr, true, std::nullopt},        {"true", true, std::nullopt}, {nullptr, false, Type::kSkip},
        {"false", false, Type::kSkip},        {"", false, Type::kSkip},     {"true", false, Type::kFatalFailure},
        {"TRUE", false, Type::kFatalFailure},
    };
    const char* saved = std::getenv("CI");
    const std::optional<std::string> original = saved ? std::optional<std::string>(saved) : std::nullopt;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("CI=") + (c.ci ? c.ci : "(unset)") + (c.installed ? ", installed" : ", missing"));
        if (c.ci)
            ::setenv("CI", c.ci, 1);
        else
            ::unsetenv("CI");
        g_checked = false;
        ::testing::TestPartResultArray results;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            testNeeding(c.installed);
        }
        if (!c.result) {
            EXPECT_EQ(results.size(), 0);
            EXPECT_TRUE(g_checked);
            continue;
        }
        ASSERT_EQ(results.size(), 1);
        EXPECT_EQ(results.GetTestPartResult(0).type(), *c.result);
        EXPECT_NE(std::string(results.GetTestPartResult(0).message()).find("libexample is not installed"),
                  std::string::npos)
            << results.GetTestPartResult(0).message();
        EXPECT_FALSE(g_checked);
    }
    if (original)
        ::setenv("CI", original->c_str(), 1);
    else
        ::unsetenv("CI");
}
