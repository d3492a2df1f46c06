#include "base/block_pool.h"

#include <algorithm>
#include <new>

namespace quorvix {

namespace {

std::size_t roundedUp(std::size_t size, std::size_t alignment) {
    return (size + alignment - 1) / alignment * alignment;
}

} // namespace

BlockPool::BlockPool(std::size_t blockSize, std::size_t alignment)
    : m_blockSize(roundedUp(std::max(blockSize, sizeof(FreeBlock)), std::max(alignment, alignof(FreeBlock)))),
      m_alignment(std::max(alignment, alignof(FreeBlock))) {}

BlockPool::~BlockPool() {
    for (void *slab : m_slabs)
        ::operator delete(slab, std::align_val_t(m_alignment));
}

void *BlockPool::allocate() {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_free) {
        char *slab =
            static_cast<char *>(::operator new(m_blockSize *kSlabBlocks, std::align_val_t(m_alignment)));
        m_slabs.push_back(slab);
        // Blocks are handed out from the start of the slab.
        for (std::size_t i = kSlabBlocks; i-- > 0;)
            m_free = new (slab + i * m_blockSize) FreeBlock{m_free};
    }
    FreeBlock *block = m_free;
    m_free = block->next;
    ++m_inUse;
    return block;
}

void BlockPool::deallocate(void *block) {
    if (!block)
        return;
    std::lock_guard<std::mutex> guard(m_mutex);
    m_free = new (block) FreeBlock{m_free};
    --m_inUse;
}

std::size_t BlockPool::blocksInUse() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_inUse;
}

std::size_t BlockPool::slabCount() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_slabs.size();
}

} // namespace quorvix
