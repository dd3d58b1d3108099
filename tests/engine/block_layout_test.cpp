/*
 * Checks how a download is cut into blocks. BlockCount rounds the total up to whole blocks and
 * gives zero for an empty file. BlockSpanOf takes a 1-based block number and returns the block's
 * first byte, its end and the last offset its Range line names. RangeHeaderLine writes that line.
 */
#include "download/engine/block_layout.h"

#include <gtest/gtest.h>

#include "download/engine/multi_task_downloader.h"

namespace corvane {
namespace {

// One table row: a total size, with the block count and the last-block values expected for it.
struct LayoutCase {
    int64_t totalSize;
    int64_t blocks;
    int64_t lastFirst;      // first byte of the last block
    int64_t lastRangeLast;  // last offset its Range line names
};

TEST(BlockLayout, CountsBlocksRoundingUpAndLetTheLastRangeNameTheTotal) {
    // For 3 * BLOCK_SIZE + 1 the fourth block holds a single byte at offset 3 * BLOCK_SIZE, yet
    // its range ends at the total itself, not at total - 1.
    const LayoutCase cases[] = {
        {500, 1, 0, 500},
        {BLOCK_SIZE, 1, 0, BLOCK_SIZE},
        {2 * BLOCK_SIZE, 2, BLOCK_SIZE, 2 * BLOCK_SIZE},
        {3 * BLOCK_SIZE + 1, 4, 3 * BLOCK_SIZE, 3 * BLOCK_SIZE + 1},
        // Past 4 GiB every offset stays exact.
        {5'000'000'000, 4769, 4768 * BLOCK_SIZE, 5'000'000'000},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.totalSize);
        const int64_t blocks = BlockCount(c.totalSize, BLOCK_SIZE);
        EXPECT_EQ(blocks, c.blocks);
        const BlockSpan last = BlockSpanOf(blocks, blocks, c.totalSize, BLOCK_SIZE);
        EXPECT_EQ(last.first, c.lastFirst);
        EXPECT_EQ(last.end, c.totalSize);
        EXPECT_EQ(last.rangeLast, c.lastRangeLast);
    }
}

TEST(BlockLayout, InnerBlocksAskForExactlyTheirBytes) {
    const BlockSpan second = BlockSpanOf(2, 4, 3 * BLOCK_SIZE + 1, BLOCK_SIZE);
    EXPECT_EQ(second.first, BLOCK_SIZE);
    EXPECT_EQ(second.end, 2 * BLOCK_SIZE);
    // Inner blocks end their range at end - 1, unlike the last block, whose range names the total.
    EXPECT_EQ(second.rangeLast, 2 * BLOCK_SIZE - 1);
    EXPECT_EQ(BlockCount(0, BLOCK_SIZE), 0);
}

TEST(BlockLayout, RangeLineHasNoSpaceAfterTheColon) {
    EXPECT_EQ(RangeHeaderLine(1048576, 2097152), "Range:bytes=1048576-2097152");
    EXPECT_EQ(RangeHeaderLine(4768 * BLOCK_SIZE, 5'000'000'000),
              "Range:bytes=4999610368-5000000000");
}

}  // namespace
}  // namespace corvane
