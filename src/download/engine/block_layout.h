#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

// Size of every block but the last.
inline constexpr int64_t BLOCK_SIZE = 1048576;

// The bytes of one block: [first, end) in the file, and the last offset its Range line names.
struct BlockSpan {
    int64_t first = 0;
    int64_t end = 0;
    int64_t rangeLast = 0;
};

// Blocks of blockSize for a file of totalSize bytes, rounded up.
[[nodiscard]] int64_t BlockCount(int64_t totalSize, int64_t blockSize);

// Block number k (1-based). The last block's Range line names the total size itself, one past
// the final byte's offset; servers answer with the bytes up to the end of the file.
[[nodiscard]] BlockSpan BlockSpanOf(int64_t k, int64_t blockCount, int64_t totalSize,
                                    int64_t blockSize);

// The request header lines sent with the size request and, followed by a Range line, with every
// block request.
[[nodiscard]] const std::vector<std::string>& RequestHeaderLines();

// "Range:bytes=first-last", exactly so (no space after the colon).
[[nodiscard]] std::string RangeHeaderLine(int64_t first, int64_t last);

}  // namespace corvane
