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

    // Blocks per slab.
    static constexpr std::size_t kSlabBlocks = 256;

private:
    struct FreeBlock {
        FreeBlock *next;
    };

    const std::size_t m_blockSize;
    const std::size_t m_alignment;
    mutable std::mutex m_mutex;
    FreeBlock *m_free = nullptr;
    std::vector<void *> m_slabs;
    std::size_t m_inUse = 0;
};

} // namespace quorvix
