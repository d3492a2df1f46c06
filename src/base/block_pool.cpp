#include "base/block_pool.h"

#include <algorithm>
#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quorvix {

namespace {

std::size_t roundedUp(std::size_t size, std::size_t alignment) {
    return (size + alignment - 1) / alignment * alignment;
}

constexpr std::size_t kPageBytes = 4096;
// A freed block is asked for ahead up to this many bytes (a topic is one kilobyte and a bit).
constexpr std::size_t kPrefetchedBlockBytes = 2048;

// A region of `bytes` (a multiple of kMappedSlabBytes) aligned to kMappedSlabBytes, so that the
// system can back all of it with huge pages; null when the system gives none.
void *mapHugePageRegion(std::size_t bytes) {
#if defined(__linux__)
    const std::size_t slop = BlockPool::kMappedSlabBytes;
    void *mapped = mmap(nullptr, bytes + slop, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = roundedUp(start, slop);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (const std::size_t tail = start + bytes + slop - (aligned + bytes))
        munmap(reinterpret_cast<void *>(aligned + bytes), tail);
#if defined(MADV_HUGEPAGE)
    madvise(reinterpret_cast<void *>(aligned), bytes, MADV_HUGEPAGE); // advice only: small pages do too
#endif
    return reinterpret_cast<void *>(aligned);
#else
    (void)bytes;
    return nullptr;
#endif
}

void unmapRegion(void *memory, std::size_t bytes) {
#if defined(__linux__)
    munmap(memory, bytes);
#else
    (void)memory;
    (void)bytes;
#endif
}

// The alignment of the blocks of `blockSize` bytes asked for at `alignment`.
std::size_t blockAlignment(std::size_t blockSize, std::size_t alignment) {
    return blockSize >= BlockPool::kLineAlignedBlockBytes ? std::max(alignment, BlockPool::kCacheLineBytes)
                                                          : alignment;
}

} // namespace

BlockPool::BlockPool(std::size_t blockSize, std::size_t alignment)
    : m_alignment(blockAlignment(blockSize, std::max(alignment, alignof(FreeBlock)))),
      m_blockSize(roundedUp(std::max(blockSize, sizeof(FreeBlock)), m_alignment)) {}

BlockPool::~BlockPool() {
    for (const Slab &slab : m_slabs) {
        if (slab.mapped)
            unmapRegion(slab.memory, slab.bytes);
        else
            ::operator delete(slab.memory, std::align_val_t(m_alignment));
    }
}

void BlockPool::addSlab() {
    const std::size_t first = m_blockSize * kSlabBlocks;
    std::size_t bytes = first;
    if (!m_slabs.empty())
        bytes = std::max(first, std::min(m_slabs.back().bytes * 2, kLargestSlabBytes));
    void *memory = nullptr;
    bool mapped = false;
    if (bytes >= kMappedSlabBytes && m_alignment <= kPageBytes) {
        bytes = roundedUp(bytes, kMappedSlabBytes);
        memory = mapHugePageRegion(bytes);
        mapped = memory != nullptr;
    }
    if (!memory)
        memory = ::operator new(bytes, std::align_val_t(m_alignment));
    m_slabs.push_back({memory, bytes, mapped});
    m_fresh = static_cast<char *>(memory);
    m_freshEnd = m_fresh + bytes / m_blockSize * m_blockSize;
    m_capacity += bytes / m_blockSize;
}

void *BlockPool::allocate() {
    std::lock_guard<std::mutex> guard(m_mutex);
    ++m_inUse;
    if (FreeBlock *block = m_free) {
        m_free = block->next;
        // A reloaded map takes the freed blocks one after another, and each is written whole as
        // its object is made: the next is asked for now, every line of it, to be written.
        if (m_free) {
            const char *next = reinterpret_cast<const char *>(m_free);
            const std::size_t lines = std::min(m_blockSize, kPrefetchedBlockBytes);
            for (std::size_t offset = 0; offset < lines; offset += kCacheLineBytes)
                __builtin_prefetch(next + offset, 1);
        }
        return block;
    }
    if (m_fresh == m_freshEnd)
        addSlab();
    void *block = m_fresh;
    m_fresh += m_blockSize;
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

std::size_t BlockPool::capacity() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_capacity;
}

} // namespace quorvix
