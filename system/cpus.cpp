#include "system/cpus.h"

#include <sched.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace vorun {

namespace {

bool readFile(const std::string &path, std::string &text)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

std::vector<std::string> split(const std::string &s, char by)
{
    std::vector<std::string> parts;
    std::string::size_type from = 0;
    for (;;) {
        const std::string::size_type at = s.find(by, from);
        parts.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return parts;
        from = at + 1;
    }
}

// mountinfo escapes blanks and backslashes in paths as \ooo.
std::string unescapeMountPath(const std::string &s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size()) {
            const std::string oct = s.substr(i + 1, 3);
            if (oct.find_first_not_of("01234567") == std::string::npos) {
                out += char(std::strtol(oct.c_str(), nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

bool hasWord(const std::string &list, const char *word)
{
    for (const std::string &w : split(list, ','))
        if (w == word)
            return true;
    return false;
}

// Whole CPUs of a quota over a period; 0 for none.
unsigned quotaCpus(double quota, double period)
{
    if (!(quota > 0) || !(period > 0))
        return 0;
    const double cpus = std::ceil(quota / period);
    return cpus >= 1e6 ? 1000000u : unsigned(cpus);
}

// v2: "max 100000" or "200000 100000".
unsigned cpuMaxOf(const std::string &text)
{
    std::istringstream in(text);
    std::string quota;
    double period = 0;
    if (!(in >> quota >> period) || quota == "max")
        return 0;
    char *end = nullptr;
    const double q = std::strtod(quota.c_str(), &end);
    return end && *end == '\0' ? quotaCpus(q, period) : 0;
}

// v1: cpu.cfs_quota_us is -1 when unlimited.
unsigned cfsOf(const std::string &quotaText, const std::string &periodText)
{
    char *end = nullptr;
    const double q = std::strtod(quotaText.c_str(), &end);
    if (end == quotaText.c_str())
        return 0;
    const double p = std::strtod(periodText.c_str(), &end);
    if (end == periodText.c_str())
        return 0;
    return quotaCpus(q, p);
}

struct Mount {
    std::string root;  // the folder of the hierarchy that is mounted
    std::string point; // where
};

// The mount of the v2 hierarchy (v1: of the hierarchy with `controller`).
bool findMount(const std::string &mountinfo, bool v2, Mount &mount, const char *controller = "cpu")
{
    std::istringstream lines(mountinfo);
    std::string line;
    while (std::getline(lines, line)) {
        const std::string::size_type dash = line.find(" - ");
        if (dash == std::string::npos)
            continue;
        const std::vector<std::string> left = split(line.substr(0, dash), ' ');
        const std::vector<std::string> right = split(line.substr(dash + 3), ' ');
        if (left.size() < 5 || right.size() < 3)
            continue;
        if (v2 ? right[0] != "cgroup2" : (right[0] != "cgroup" || !hasWord(right[2], controller)))
            continue;
        mount.root = unescapeMountPath(left[3]);
        mount.point = unescapeMountPath(left[4]);
        return true;
    }
    return false;
}

// The smallest limit from the group's folder up to the mount point.
template <typename LimitAt>
auto walkUp(const Mount &mount, const std::string &groupPath, const std::string &root, LimitAt limitAt)
{
    // The group's path relative to the mounted folder; a group outside it
    // (another namespace's view) is read at the mount point.
    std::string rel = groupPath;
    if (mount.root != "/") {
        if (rel.compare(0, mount.root.size(), mount.root) == 0 &&
            (rel.size() == mount.root.size() || rel[mount.root.size()] == '/'))
            rel = rel.substr(mount.root.size());
        else
            rel.clear();
    }
    while (!rel.empty() && rel.back() == '/')
        rel.pop_back();
    decltype(limitAt(std::string())) best = 0;
    for (;;) {
        const auto limit = limitAt(root + mount.point + rel);
        if (limit && (!best || limit < best))
            best = limit;
        if (rel.empty())
            return best;
        rel.erase(rel.find_last_of('/'));
    }
}

// Bytes a memory group may still take: its limit less what it uses; 0 for
// no limit. v1 writes "no limit" as a number near 2^63.
unsigned long long headroomOf(const std::string &limitText, const std::string &usageText)
{
    char *end = nullptr;
    const unsigned long long limit = std::strtoull(limitText.c_str(), &end, 10);
    if (end == limitText.c_str() || limit == 0 || limit >= (1ULL << 60))
        return 0;
    const unsigned long long used = std::strtoull(usageText.c_str(), nullptr, 10);
    // A group at or past its limit still runs one conversion.
    return used < limit ? limit - used : 1;
}

} // namespace

namespace {

// The smallest limit of one controller over the groups the process is in:
// for each line of /proc/self/cgroup (hierarchy-id:controller-list:path)
// that is the v2 hierarchy or a v1 hierarchy with `controller`, the group's
// folder is found through the mounts and walked up with limitAt(dir, v2).
template <typename Limit, typename LimitAt>
Limit smallestGroupLimit(const std::string &root, const char *controller, LimitAt limitAt)
{
    std::string groups, mountinfo;
    if (!readFile(root + "/proc/self/cgroup", groups) || !readFile(root + "/proc/self/mountinfo", mountinfo))
        return 0;
    Limit best = 0;
    std::istringstream lines(groups);
    std::string line;
    while (std::getline(lines, line)) {
        const std::string::size_type a = line.find(':');
        const std::string::size_type b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos)
            continue;
        const std::string id = line.substr(0, a);
        const std::string controllers = line.substr(a + 1, b - a - 1);
        const std::string path = line.substr(b + 1);
        const bool v2 = id == "0" && controllers.empty();
        Mount mount;
        if ((!v2 && !hasWord(controllers, controller)) || !findMount(mountinfo, v2, mount, controller))
            continue;
        const Limit limit = walkUp(mount, path, root, [&](const std::string &dir) { return limitAt(dir, v2); });
        if (limit && (!best || limit < best))
            best = limit;
    }
    return best;
}

} // namespace

unsigned long long cgroupMemoryHeadroom(const std::string &root)
{
    return smallestGroupLimit<unsigned long long>(root, "memory", [](const std::string &dir, bool v2) {
        std::string max, current;
        const bool read = v2 ? readFile(dir + "/memory.max", max) && readFile(dir + "/memory.current", current)
                             : readFile(dir + "/memory.limit_in_bytes", max) && readFile(dir + "/memory.usage_in_bytes", current);
        return read ? headroomOf(max, current) : 0ULL;
    });
}

unsigned cgroupCpuLimit(const std::string &root)
{
    return smallestGroupLimit<unsigned>(root, "cpu", [](const std::string &dir, bool v2) {
        std::string quota, period;
        if (v2)
            return readFile(dir + "/cpu.max", quota) ? cpuMaxOf(quota) : 0u;
        return readFile(dir + "/cpu.cfs_quota_us", quota) && readFile(dir + "/cpu.cfs_period_us", period)
            ? cfsOf(quota, period) : 0u;
    });
}

unsigned affinityCpus()
{
    // Masks larger than the default set, for machines with more than 1024
    // CPUs, are tried in turn.
    for (int n = CPU_SETSIZE; n <= (1 << 16); n *= 2) {
        cpu_set_t *set = CPU_ALLOC(n);
        if (!set)
            return 1;
        const std::size_t size = CPU_ALLOC_SIZE(n);
        CPU_ZERO_S(size, set);
        const int r = sched_getaffinity(0, size, set);
        const int count = r == 0 ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (r == 0)
            return count > 0 ? unsigned(count) : 1u;
        if (errno != EINVAL)
            return 1;
    }
    return 1;
}

unsigned usableCpus()
{
    // The control group is read once; the mask may change while the
    // process runs (taskset -p) and costs one system call.
    static std::once_flag once;
    static unsigned quota = 0;
    std::call_once(once, [] { quota = cgroupCpuLimit(); });
    const unsigned mask = affinityCpus();
    return quota && quota < mask ? quota : mask;
}

} // namespace vorun
