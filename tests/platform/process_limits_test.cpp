#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QThreadPool>

#include <cstdio>
#include <memory>

#include "platform/kept_threads.h"
#include "platform/process_limits.h"

using namespace quorvix;

// The cap is tried in a child process, which this test's own process must not carry.
TEST(ProcessLimits, AnAddressSpaceCapMakesLargerAllocationsFailAndCannotBeRaisedAgain) {
    constexpr std::uint64_t kCap = 512ull * 1024 * 1024;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int failures = 0;
        if (!limitAddressSpace(kCap))
            failures |= 1;
        rlimit limit{};
        if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur != kCap || limit.rlim_max != kCap)
            failures |= 2;
        void *small = std::malloc(16 * 1024 * 1024);
        if (!small)
            failures |= 4;
        std::free(small);
        void *large = std::malloc(size_t(kCap));
        if (large)
            failures |= 8;
        std::free(large);
        bool thrown = false;
        try {
            volatile size_t bytes = size_t(kCap);
            char *volatile array = new char[bytes];
            delete[] array;
        } catch (const std::bad_alloc &) {
            thrown = true;
        }
        if (!thrown)
            failures |= 16;
        limit.rlim_cur = limit.rlim_max = RLIM_INFINITY;
        if (setrlimit(RLIMIT_AS, &limit) == 0)
            failures |= 32;
        // A second, higher cap keeps the lower one.
        limitAddressSpace(2 * kCap);
        if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_max != kCap)
            failures |= 64;
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks (bits): " << WEXITSTATUS(status);
    EXPECT_FALSE(limitAddressSpace(0));
}

TEST(ProcessLimits, PhysicalMemoryIsKnown) {
    EXPECT_GT(physicalMemorySize(), 64ull * 1024 * 1024);
}

// A pool takes a job and may then fail to start its thread (here: no room for its stack under
// an address-space cap). The one waiting for the job's pieces runs it itself instead of
// waiting for ever. Tried in a child process, given a minute before it counts as hanging.
TEST(ProcessLimits, AJobWhoseThreadNeverStartedIsRunByItsWaiter) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(60);
        QThreadPool pool;
        pool.setStackSize(1024u * 1024 * 1024);
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        std::FILE *maps = std::fopen("/proc/self/statm", "r");
        unsigned long pages = 0;
        if (!maps || std::fscanf(maps, "%lu", &pages) != 1)
            _exit(20);
        std::fclose(maps);
        // Room for this process and a little more, not for a thread of a gigabyte.
        if (!limitAddressSpace(std::uint64_t(pages) * std::uint64_t(sysconf(_SC_PAGESIZE)) +
                               256ull * 1024 * 1024))
            _exit(21);
        auto pieces = std::make_shared<HandedOverPieces>([] { return std::vector<QByteArray>{"written"}; });
        if (!pool.tryStart([pieces] { pieces->runOnThread(); }))
            _exit(22); // the pool refused outright: nothing to show
        pieces->waitUntilFinished();
        _exit(pieces->pieces() == std::vector<QByteArray>{"written"} ? 0 : 23);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the waiter hung (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
