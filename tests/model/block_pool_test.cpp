// The pool that topics, their styles and parent lines come from.
#include <gtest/gtest.h>

#include "base/block_pool.h"

#include <QSet>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace quorvix;

TEST(BlockPool, BlocksAreDistinctAlignedAndReused) {
    BlockPool pool(100, 32);
    QList<void *> blocks;
    for (std::size_t i = 0; i < BlockPool::kSlabBlocks + 3; ++i) {
        void *block = pool.allocate();
        ASSERT_EQ(reinterpret_cast<quintptr>(block) % 32, 0u);
        std::memset(block, int(i), 100); // a whole block is usable
        blocks.append(block);
    }
    EXPECT_EQ(QSet<void *>(blocks.cbegin(), blocks.cend()).size(), blocks.size());
    EXPECT_EQ(pool.blocksInUse(), BlockPool::kSlabBlocks + 3);
    EXPECT_EQ(pool.slabCount(), 2u);

    // Freed blocks serve the next requests; no slab is added for them.
    for (void *block : std::as_const(blocks))
        pool.deallocate(block);
    EXPECT_EQ(pool.blocksInUse(), 0u);
    for (std::size_t i = 0; i < BlockPool::kSlabBlocks + 3; ++i)
        EXPECT_TRUE(blocks.contains(pool.allocate()));
    EXPECT_EQ(pool.slabCount(), 2u);
}

// Blocks of a quarter kilobyte or more start on a cache line whatever their size, in the first
// slab as in later ones, so that an object's fields kept on one line stay on one.
TEST(BlockPool, LargeBlocksStartOnACacheLine) {
    for (const std::size_t size : {std::size_t(256), std::size_t(296), std::size_t(368), std::size_t(1080)}) {
        SCOPED_TRACE(size);
        BlockPool pool(size, 8);
        std::vector<char *> blocks;
        for (std::size_t i = 0; i < BlockPool::kSlabBlocks + 3; ++i) {
            char *block = static_cast<char *>(pool.allocate());
            ASSERT_EQ(reinterpret_cast<quintptr>(block) % BlockPool::kCacheLineBytes, 0u);
            std::memset(block, int(i), size);
            blocks.push_back(block);
        }
        std::sort(blocks.begin(), blocks.end());
        for (std::size_t i = 1; i < blocks.size(); ++i)
            ASSERT_GE(std::size_t(blocks[i] - blocks[i - 1]), size); // no two blocks overlap
    }
}

// A large map takes its memory in a few steps: each slab holds twice the blocks of the one before,
// and blocks of the large, separately mapped slabs are as usable and as aligned as the first ones.
TEST(BlockPool, LargeMapsTakeTheirMemoryInFewGrowingSlabs) {
    constexpr std::size_t kBlocks = 50000;
    BlockPool pool(1088, 64);
    std::vector<char *> blocks;
    blocks.reserve(kBlocks);
    for (std::size_t i = 0; i < kBlocks; ++i) {
        char *block = static_cast<char *>(pool.allocate());
        ASSERT_EQ(reinterpret_cast<quintptr>(block) % 64, 0u);
        block[0] = char(i);
        block[1087] = char(i >> 8);
        blocks.push_back(block);
    }
    EXPECT_LE(pool.slabCount(), 10u);
    EXPECT_GE(pool.capacity(), kBlocks);
    EXPECT_LT(pool.capacity(), 2 * kBlocks + 2 * BlockPool::kMappedSlabBytes / 1088);
    std::vector<char *> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 1; i < sorted.size(); ++i)
        ASSERT_GE(sorted[i] - sorted[i - 1], 1088); // no two blocks overlap
    for (std::size_t i = 0; i < kBlocks; ++i) {
        ASSERT_EQ(blocks[i][0], char(i));
        ASSERT_EQ(blocks[i][1087], char(i >> 8));
    }

    // A second map of the same size in the blocks of the first: no slab is added.
    const std::size_t slabs = pool.slabCount();
    for (char *block : blocks)
        pool.deallocate(block);
    for (std::size_t i = 0; i < kBlocks; ++i)
        pool.allocate();
    EXPECT_EQ(pool.slabCount(), slabs);
    EXPECT_EQ(pool.blocksInUse(), kBlocks);
}
