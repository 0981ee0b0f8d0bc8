/*
 * Works out how many processors the process can keep busy. activeProcessorCount starts from the
 * CPU affinity, falls back to the processors online, and lowers the result to what the cgroup
 * quota grants. The quota comes from parsing the cgroup text and walking from each group up to the
 * root of its mount. In the helpers 0 means "no limit known", not "no cores", so it must be left
 * out before a minimum is taken; unreadable files and malformed numbers end as 0 too.
 */
#include "Platform/Foundation/NSProcessInfo.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

bool readFirstLine(const std::string& path, std::string* line)
{
    std::ifstream file(path);
    return file && std::getline(file, *line);
}

// Whole cores for `quota` microseconds of CPU time every `period`, rounded up; 0 for none.
NSUInteger coresOfQuota(long long quota, long long period)
{
    // A v1 quota of -1 means unlimited and ends here; the check also keeps the division below from
    // a zero period.
    if (quota <= 0 || period <= 0)
        return 0;
    // 150000 out of every 100000 gives 249999 / 100000, which is 2 cores.
    return static_cast<NSUInteger>((quota + period - 1) / period);
}

// The tightest quota on `group` (a path below `mount`, "/" for its root) and the groups above it.
template <class ReadQuota>
NSUInteger tightestOnPath(const std::string& mount, std::string group, ReadQuota readQuota)
{
    NSUInteger tightest = 0;
    // A limit on a parent group binds its children too, so every level is asked: "/a/b" looks at
    // "/a/b", then "/a", then the mount itself.
    for (;;) {
        while (group.size() > 1 && group.back() == '/')
            group.pop_back();
        const NSUInteger cores = readQuota(mount + (group == "/" ? "" : group));
        // The first limit found is taken as it is; a minimum against the initial 0 would hide it.
        if (cores > 0)
            tightest = tightest == 0 ? cores : std::min(tightest, cores);
        if (group.empty() || group == "/")
            return tightest;
        const auto slash = group.rfind('/');
        group = slash == 0 || slash == std::string::npos ? "/" : group.substr(0, slash);
    }
}

NSUInteger coresOfV2Group(const std::string& folder)
{
    std::string line;
    if (!readFirstLine(folder + "/cpu.max", &line))
        return 0;
    std::istringstream fields(line);
    std::string quota;
    long long period = 0;
    // The line reads "quota period", with "max" in place of the quota for a group without a limit.
    if (!(fields >> quota >> period) || quota == "max")
        return 0;
    // stoll throws on text that is no number or does not fit; such a group counts as unlimited.
    try {
        return coresOfQuota(std::stoll(quota), period);
    } catch (...) {
        return 0;
    }
}

NSUInteger coresOfV1Group(const std::string& folder)
{
    std::string quota;
    std::string period;
    if (!readFirstLine(folder + "/cpu.cfs_quota_us", &quota) || !readFirstLine(folder + "/cpu.cfs_period_us", &period))
        return 0;
    try {
        return coresOfQuota(std::stoll(quota), std::stoll(period));
    } catch (...) {
        return 0;
    }
}

NSUInteger coresInAffinity()
{
    // Sets larger than the default CPU_SETSIZE exist on large machines: grow until it fits.
    for (int size = CPU_SETSIZE; size <= (1 << 16); size *= 2) {
        cpu_set_t* set = CPU_ALLOC(static_cast<std::size_t>(size));
        if (!set)
            return 0;
        // The _S macros and sched_getaffinity take the size in bytes, not the number of CPUs.
        const std::size_t bytes = CPU_ALLOC_SIZE(static_cast<std::size_t>(size));
        CPU_ZERO_S(bytes, set);
        const int got = sched_getaffinity(0, bytes, set);
        const int count = got == 0 ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (got == 0)
            return static_cast<NSUInteger>(count);
        // EINVAL says the set is smaller than the kernel's mask, so the next round doubles it, up
        // to 65536 CPUs. Another error would not go away with a larger set.
        if (errno != EINVAL)
            return 0;
    }
    return 0;
}

} // namespace

NSProcessInfo& NSProcessInfo::processInfo()
{
    static NSProcessInfo info;
    return info;
}

NSUInteger NSProcessInfo::processorCount() const
{
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    if (online > 0)
        return static_cast<NSUInteger>(online);
    // hardware_concurrency may answer 0 when it does not know, so 1 is the floor.
    return std::max(1u, std::thread::hardware_concurrency());
}

NSUInteger NSProcessInfo::activeProcessorCount() const
{
    NSUInteger cores = coresInAffinity();
    if (cores == 0)
        cores = processorCount();
    std::ifstream file("/proc/self/cgroup");
    // If the file cannot be opened the text is empty, no group is found and the affinity count
    // stands.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const NSUInteger granted = coresGrantedByCgroup(text, "/sys/fs/cgroup");
    // The quota can only lower the count: 8 allowed cores with 3 granted give 3, while 2 allowed
    // cores stay 2.
    if (granted > 0)
        cores = std::min(cores, granted);
    return std::max<NSUInteger>(1, cores);
}

NSUInteger NSProcessInfo::coresGrantedByCgroup(const std::string& procSelfCgroup, const std::string& cgroupRoot)
{
    NSUInteger tightest = 0;
    const auto consider = [&tightest](NSUInteger cores) {
        if (cores > 0)
            tightest = tightest == 0 ? cores : std::min(tightest, cores);
    };
    std::istringstream lines(procSelfCgroup);
    for (std::string line; std::getline(lines, line);) {
        // "hierarchy-ID:controllers:path"; the path may itself hold colons.
        const auto first = line.find(':');
        // Only the first two colons split the line, so "0::/a:b" has no controllers and the group
        // "/a:b".
        const auto second = first == std::string::npos ? std::string::npos : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string group = line.substr(second + 1);
        if (group.empty() || group[0] != '/')
            continue;
        // An empty controller list marks the v2 hierarchy, which is taken to be mounted at the
        // root folder itself.
        if (controllers.empty()) {
            consider(tightestOnPath(cgroupRoot, group, coresOfV2Group));
            continue;
        }
        // Whole names are compared, since a search for "cpu" in the text would also hit "cpuset"
        // and "cpuacct".
        std::vector<std::string> names;
        std::istringstream list(controllers);
        for (std::string name; std::getline(list, name, ',');)
            names.push_back(name);
        if (std::find(names.begin(), names.end(), "cpu") == names.end())
            continue;
        // v1 mounts the controller as "cpu,cpuacct" (with a "cpu" link) or as "cpu" alone.
        consider(tightestOnPath(cgroupRoot + "/" + controllers, group, coresOfV1Group));
        // Trying both folders does no harm: a missing one reads as no limit, and the same group
        // seen twice leaves the minimum unchanged.
        if (controllers != "cpu")
            consider(tightestOnPath(cgroupRoot + "/cpu", group, coresOfV1Group));
    }
    return tightest;
}
