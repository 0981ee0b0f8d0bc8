/*
 * Runs small command-line tools through runProcess and checks what comes back: the exit code, the
 * two captured streams, and the message left when a tool cannot start or runs too long. Each test
 * starts its own processes and shares no state with the others. The tools are ordinary POSIX ones,
 * such as sh, printf and cat, and must be installed.
 */
#include "tests/Support/Process.h"
#include "tests/Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace OrbelTest;

TEST(Process, KeepsExitStatusOutputAndErrorsApart)
{
    const auto result = runProcess({"sh", "-c", "echo out; echo err >&2; exit 4"});
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_EQ(result.standardOutput, "out\n");
    EXPECT_EQ(result.standardError, "err\n");
    EXPECT_FALSE(result.succeeded());
}

TEST(Process, PassesArgumentsAsTheyAreWithoutAShell)
{
    // A shell would expand or split nearly every part of this text, so getting it back unchanged
    // shows that it reached printf as one argument.
    const std::string tricky = "$(echo hi); echo 'x' > /dev/null * \"q\"";
    const auto result = runProcess({"printf", "%s", tricky});
    EXPECT_TRUE(result.succeeded()) << result.standardError;
    EXPECT_EQ(result.standardOutput, tricky);
}

TEST(Process, DrainsBothStreamsWhileTheToolRuns)
{
    // Far more than a pipe holds, on both streams: reading one only would hang.
    const auto result = runProcess({"sh", "-c",
                                    "head -c 400000 /dev/zero; head -c 300000 /dev/zero >&2; "
                                    "head -c 400000 /dev/zero"});
    EXPECT_EQ(result.exitCode, 0);
    // The two writes of 400000 bytes add up, and the second starts only after the 300000 bytes on
    // the other stream are taken.
    EXPECT_EQ(result.standardOutput.size(), 800000u);
    EXPECT_EQ(result.standardError.size(), 300000u);
}

TEST(Process, SendsStandardOutputToAFileAndReadsNothingFromStandardInput)
{
    ProcessOptions options;
    options.standardOutputFile = sandboxDirectory() / "out.bin";
    const auto written = runProcess({"printf", "abc"}, options);
    EXPECT_EQ(written.exitCode, 0);
    EXPECT_TRUE(written.standardOutput.empty());
    std::ifstream in(*options.standardOutputFile, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "abc");

    const auto reader = runProcess({"cat"}); // would wait forever on a terminal or an open pipe
    EXPECT_EQ(reader.exitCode, 0);
    EXPECT_TRUE(reader.standardOutput.empty());
}

TEST(Process, ReportsToolsThatCannotStartOrDoNotEnd)
{
    const auto missing = runProcess({"/nonexistent/orbel-tool", "-v"});
    EXPECT_EQ(missing.exitCode, -1);
    EXPECT_NE(missing.standardError.find("cannot start /nonexistent/orbel-tool"), std::string::npos)
        << missing.standardError;

    EXPECT_EQ(runProcess({}).exitCode, -1);
    EXPECT_EQ(runProcess({""}).exitCode, -1);

    const auto killed = runProcess({"sh", "-c", "kill -TERM $$"});
    // The shell signals itself through $$, and death by signal 15 is reported the way shells do
    // it, as 128 + 15 = 143.
    EXPECT_EQ(killed.exitCode, 128 + 15);

    ProcessOptions impatient;
    impatient.timeout = std::chrono::seconds(1);
    const auto stuck = runProcess({"sleep", "60"}, impatient);
    // A timeout shares the code -1 with a failed start, so only the error text tells them apart.
    EXPECT_EQ(stuck.exitCode, -1);
    EXPECT_NE(stuck.standardError.find("was stopped after running 1 s"), std::string::npos) << stuck.standardError;
}
