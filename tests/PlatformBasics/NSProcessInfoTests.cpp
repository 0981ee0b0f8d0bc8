/*
 * Checks how many cores the process may count on, from two sides. The first test narrows a
 * thread's affinity and asks for the active count from inside that thread. The second builds small
 * cgroup trees in the sandbox and passes their root and a cgroup listing to the parser, so the
 * machine's own limits play no part.
 */
#include "Platform/Foundation/NSProcessInfo.h"
#include "tests/Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& path, const std::string& text)
{
    // An output stream does not create folders, so they come first. The temporary stream closes at
    // the end of its statement, which puts the text on disk before the parser reads it.
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

} // namespace

TEST(NSProcessInfo, ActiveProcessorsFollowTheAffinity)
{
    const NSUInteger machine = NSProcessInfo::processInfo().processorCount();
    const NSUInteger active = NSProcessInfo::processInfo().activeProcessorCount();
    EXPECT_GE(active, 1u);
    EXPECT_LE(active, machine);

    // Affinity belongs to a thread: pin one to a single allowed core and ask from there.
    NSUInteger pinned = 0;
    // A thread of its own keeps the narrowed mask away from the test's thread. An ASSERT in here
    // leaves just the lambda, but pinned then stays 0 and the check after the join fails too.
    std::thread([&] {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
        int first = 0;
        // Core 0 may be outside the allowed set, and pinning to a forbidden core would fail.
        while (!CPU_ISSET(first, &allowed))
            ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        pinned = NSProcessInfo::processInfo().activeProcessorCount();
    }).join();
    EXPECT_EQ(pinned, 1u);
}

TEST(NSProcessInfo, CgroupQuotasGrantWholeCoresRoundedUp)
{
    const fs::path root = OrbelTest::sandboxDirectory() / "cgroup";
    fs::remove_all(root);
    struct Case {
        const char* name;
        std::string procSelfCgroup;
        std::vector<std::pair<std::string, std::string>> files; // below the root
        NSUInteger expected;
    };
    // An expected 0 means no limit. Otherwise quota / period is rounded up: 250000 / 100000 = 2.5
    // gives 3, and 50000 / 100000 = 0.5 gives 1. With a group at 4 cores below a parent at 1, the
    // smaller wins.
    const Case cases[] = {
        {"v2 quota on the group", "0::/app/job\n", {{"app/job/cpu.max", "250000 100000\n"}}, 3},
        {"v2 no limit", "0::/app/job\n", {{"app/job/cpu.max", "max 100000\n"}}, 0},
        {"v2 tighter parent wins",
         "0::/app/job\n",
         {{"app/job/cpu.max", "400000 100000\n"}, {"app/cpu.max", "100000 100000\n"}},
         1},
        {"v2 container root", "0::/\n", {{"cpu.max", "200000 100000\n"}}, 2},
        {"v2 no file", "0::/elsewhere\n", {}, 0},
        {"v1 cpu,cpuacct",
         "4:memory:/x\n3:cpu,cpuacct:/box\n",
         {{"cpu,cpuacct/box/cpu.cfs_quota_us", "150000\n"}, {"cpu,cpuacct/box/cpu.cfs_period_us", "100000\n"}},
         2},
        {"v1 unlimited", "1:cpu:/\n", {{"cpu/cpu.cfs_quota_us", "-1\n"}, {"cpu/cpu.cfs_period_us", "100000\n"}}, 0},
        {"v1 quota below one core",
         "1:cpu:/\n",
         {{"cpu/cpu.cfs_quota_us", "50000\n"}, {"cpu/cpu.cfs_period_us", "100000\n"}},
         1},
        {"garbage", "not a cgroup line\n0::relative\n", {{"cpu.max", "lots 0\n"}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from an empty tree; a cpu.max left at the root by the case before could
        // otherwise count as a limit.
        fs::remove_all(root);
        fs::create_directories(root);
        for (const auto& [path, text] : c.files)
            writeFile(root / path, text);
        EXPECT_EQ(NSProcessInfo::coresGrantedByCgroup(c.procSelfCgroup, root.string()), c.expected);
    }
    fs::remove_all(root);
}
