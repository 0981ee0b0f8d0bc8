#pragma once

#include "Platform/Foundation/NSObjCRuntime.h"

#include <string>

// Facts about the running process. Thread-safe: every answer is read afresh.
class NSProcessInfo {
public:
    static NSProcessInfo& processInfo();

    // The machine's processors, whether this process may use them or not.
    NSUInteger processorCount() const;
    // The processors this process may keep busy, at least 1: those its CPU affinity allows,
    // fewer when a cgroup quota grants less time (a container limited to 2.5 CPUs gets 3). Size
    // thread pools and decoder counts from this: the machine's count starts 8 decoders in a
    // process pinned to 3 cores.
    NSUInteger activeProcessorCount() const;

    // The whole cores' worth of CPU time the cgroup quota grants, rounded up; 0 when no quota
    // limits the process. `procSelfCgroup` is the text of /proc/self/cgroup, `cgroupRoot` where
    // the hierarchy is mounted. Looks at the process's group and every group above it (v2
    // "cpu.max"; v1 "cpu.cfs_quota_us" and "cpu.cfs_period_us"), the tightest wins.
    static NSUInteger coresGrantedByCgroup(const std::string& procSelfCgroup, const std::string& cgroupRoot);
};
