#pragma once

#include <cstdint>

namespace quorvix {

// Lets the main thread's stack grow further than the usual 8 MiB, so that walks
// over very deep branches (a map file may chain tens of thousands of topics)
// cannot overflow it. Linux keeps at least 128 MiB free below the main stack,
// so raising the soft limit within that room needs no re-execution. Call it at
// the start of main(); answers whether the limit is now at least the one asked.
bool raiseMainThreadStackLimit();

// Caps the address space of this process and of those it starts at `bytes`
// (soft and hard limit, never above a hard limit already set): past it an
// allocation fails instead of taking the machine's memory. Meant for a process
// that works on files from outside; answers whether the cap is in place.
bool limitAddressSpace(std::uint64_t bytes);

// The machine's physical memory in bytes, 0 when it cannot be told.
std::uint64_t physicalMemorySize();

} // namespace quorvix
