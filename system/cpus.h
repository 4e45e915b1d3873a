#pragma once
// How many CPUs this process may run on: those of its affinity mask,
// bounded by a CPU quota of its control group (cgroup v2 cpu.max, v1
// cpu.cfs_quota_us / cpu.cfs_period_us) where one is set. Every thread pool
// sizes itself by this, so that a run pinned with taskset or a container
// with a CPU limit starts the threads it can use, not one per core of the
// machine.

#include <string>

namespace vorun {

// At least 1.
unsigned usableCpus();

// CPUs in the affinity mask of the calling thread (at least 1).
unsigned affinityCpus();

// The CPU quota of the control group the process is in, rounded up to whole
// CPUs, the smallest of its group and the groups above it; 0 when none is
// set or none can be read. root is prepended to every path read
// (/proc/self/cgroup, /proc/self/mountinfo and the group folders); empty for
// the real system.
unsigned cgroupCpuLimit(const std::string &root = std::string());

// The memory the process's control group may still take (cgroup v2
// memory.max less memory.current, v1 memory.limit_in_bytes less
// memory.usage_in_bytes), the smallest of its group and the groups above it;
// 0 when no limit is set or none can be read. root as above.
unsigned long long cgroupMemoryHeadroom(const std::string &root = std::string());

} // namespace vorun
