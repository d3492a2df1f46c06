#pragma once

namespace quorvix {

// Asks the C library's allocator to keep freed memory for reuse instead of
// handing it back to the system at once: buffers of up to 32 MB come from the
// heap rather than from fresh mappings, and up to 128 MB free at the top of
// the heap stays. Reloading a large map (every undo and redo) frees and makes
// again the same hundreds of megabytes; memory the system has to hand out
// afresh costs a page fault on every first touch, which on virtual machines
// costs more than the reload's own work. For the application's start-up only:
// never from the thumbnail plug-in, which lives in another program's process.
// Does nothing where the allocator has no such settings.
void keepFreedMemoryForReuse();

} // namespace quorvix
