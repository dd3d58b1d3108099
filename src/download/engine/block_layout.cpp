/*
 * Splits a file into fixed-size blocks for ranged requests and builds the request header lines
 * sent with them.
 */
#include "download/engine/block_layout.h"

#include <algorithm>

namespace corvane {

int64_t BlockCount(int64_t totalSize, int64_t blockSize) {
    if (totalSize <= 0 || blockSize <= 0) {
        return 0;
    }
    // 2500000 bytes in blocks of 1048576 give 2 whole blocks plus 1 for the remainder, 3 in all.
    return totalSize / blockSize + (totalSize % blockSize != 0 ? 1 : 0);
}

BlockSpan BlockSpanOf(int64_t k, int64_t blockCount, int64_t totalSize, int64_t blockSize) {
    BlockSpan span;
    span.first = (k - 1) * blockSize;
    span.end = std::min(k * blockSize, totalSize);
    // With total 2500000, block 3 of 3 spans [2097152, 2500000) and its Range line ends at
    // 2500000; block 1 ends at 1048575.
    span.rangeLast = k == blockCount ? totalSize : k * blockSize - 1;
    return span;
}

const std::vector<std::string>& RequestHeaderLines() {
    static const std::vector<std::string> lines = {
        "Accept: */*",
        "Accept-Language: zh-cn",
        "Accept-Encoding: gzip, deflate",
        "User-Agent: Mozilla/4.0(compatible; MSIE 6.0; Windows NT 5.0; MyIE2; .NET CLR 1.1.4322)",
    };
    return lines;
}

std::string RangeHeaderLine(int64_t first, int64_t last) {
    return "Range:bytes=" + std::to_string(first) + "-" + std::to_string(last);
}

}  // namespace corvane
