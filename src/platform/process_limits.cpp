#include "platform/process_limits.h"

#include <sys/resource.h>
#include <unistd.h>

namespace quorvix {

namespace {
// Within the room the kernel leaves below the main stack (at least 128 MiB).
constexpr rlim_t kWantedStack = rlim_t(112) * 1024 * 1024;
} // namespace

bool raiseMainThreadStackLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0)
        return false;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kWantedStack)
        return true;
    rlim_t wanted = kWantedStack;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted)
        wanted = limit.rlim_max;
    limit.rlim_cur = wanted;
    return setrlimit(RLIMIT_STACK, &limit) == 0 && wanted >= kWantedStack;
}

bool limitAddressSpace(std::uint64_t bytes) {
    if (bytes == 0)
        return false;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0)
        return false;
    rlim_t wanted = rlim_t(bytes);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted)
        wanted = limit.rlim_max;
    // Lowering the hard limit as well keeps the drawing from raising it again.
    limit.rlim_cur = wanted;
    limit.rlim_max = wanted;
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

std::uint64_t physicalMemorySize() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return std::uint64_t(pages) * std::uint64_t(pageSize);
}

} // namespace quorvix
