#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace quorvix {

// Hands out memory blocks of one size from slabs of many blocks, and takes
// freed blocks back for reuse. For objects made by the ten thousand (a map's
// topics with their styles and parent lines): one request per slab instead of
// one per object, and no fresh memory for a map that is reloaded (undo, redo),
// whose new topics take the blocks of the old ones. Slabs are kept for the
// next map until the pool goes away. Thread-safe.
//
// Each slab is twice as large as the one before (up to kLargestSlabBytes), and
// a large one is mapped on its own and asked to be backed by huge pages, so a
// large map's first read takes its memory from the system in a few steps
// rather than in a page fault every 4 KiB. Blocks are carved from a slab only
// when they are first handed out: no block is touched before it is needed.
class BlockPool {
public:
    BlockPool(std::size_t blockSize, std::size_t alignment);
    ~BlockPool();
    BlockPool(const BlockPool &) = delete;
    BlockPool &operator=(const BlockPool &) = delete;

    void *allocate();
    void deallocate(void *block);

    std::size_t blocksInUse() const;
    std::size_t slabCount() const;
    // Blocks the slabs made so far hold, handed out or not.
    std::size_t capacity() const;

    // Blocks of the first slab; each later slab holds twice as many as the one before.
    static constexpr std::size_t kSlabBlocks = 256;
    // Slabs of this size or more are mapped on their own and asked for huge pages.
    static constexpr std::size_t kMappedSlabBytes = std::size_t(2) << 20;
    static constexpr std::size_t kLargestSlabBytes = std::size_t(64) << 20;
    // Blocks of this size or more take whole cache lines and start on one: an object then spans
    // the same lines wherever it lies, and the fields kept side by side in it stay on one line.
    static constexpr std::size_t kLineAlignedBlockBytes = 256;
    static constexpr std::size_t kCacheLineBytes = 64;

private:
    struct FreeBlock {
        FreeBlock *next;
    };
    struct Slab {
        void *memory;
        std::size_t bytes;
        bool mapped;
    };

    void addSlab();

    const std::size_t m_alignment;
    const std::size_t m_blockSize;
    mutable std::mutex m_mutex;
    FreeBlock *m_free = nullptr;
    // The part of the newest slab not carved into blocks yet.
    char *m_fresh = nullptr;
    char *m_freshEnd = nullptr;
    std::vector<Slab> m_slabs;
    std::size_t m_capacity = 0;
    std::size_t m_inUse = 0;
};

} // namespace quorvix
