#pragma once

namespace quorvix {

// Lets the main thread's stack grow further than the usual 8 MiB, so that walks
// over very deep branches (a map file may chain tens of thousands of topics)
// cannot overflow it. Linux keeps at least 128 MiB free below the main stack,
// so raising the soft limit within that room needs no re-execution. Call it at
// the start of main(); answers whether the limit is now at least the one asked.
bool raiseMainThreadStackLimit();

} // namespace quorvix
