#include "platform/process_limits.h"

#include <sys/resource.h>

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

} // namespace quorvix
