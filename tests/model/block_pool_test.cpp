// The pool that topics, their styles and parent lines come from.
#include <gtest/gtest.h>

#include "base/block_pool.h"

#include <QSet>

#include <cstring>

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
