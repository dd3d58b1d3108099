// Feeds arbitrary bytes to the JSON document, whole and in random pieces, in every mode. The two
// must give the same table, error and position; path lookups must agree with the plain walk; and
// output, paths and edits on whatever was read must not fault.
#include "json/json_test_support.h"
#include "web/json/json_document.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using corvane::JSON文档;
using corvane::JSON节点;

// Traps at once so the fuzzer records the failing input.
void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first two bytes are control bytes, so shorter inputs carry no JSON and are skipped.
    if (size < 2 || size > 8192) {
        return 0;
    }
    // The low two bits of the first byte pick the strict and naming modes, and the second byte
    // seeds the piece generator.
    const bool strict = (data[0] & 1) != 0;
    const bool naming = (data[0] & 2) != 0;
    uint32_t seed = data[1] * 2654435761u + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

    JSON文档 whole;
    const int code = whole.解析字节集(bytes, strict, naming);

    JSON文档 pieces;
    size_t at = 0;
    bool first = true;
    while (at < bytes.size()) {
        seed = seed * 1103515245u + 12345u;
        // Each piece is 1 to 17 bytes long: a remainder of 0 gives 1 and a remainder of 16 gives
        // 17.
        const size_t length = 1 + (seed >> 16) % 17;
        const std::string_view piece = bytes.substr(at, length);
        // Only the first piece passes the strict flag; later pieces pass std::nullopt for it.
        if (first) {
            pieces.加入json字节集(piece, strict, naming);
            first = false;
        } else {
            pieces.加入json字节集(piece, std::nullopt, naming);
        }
        at += piece.size();
    }
    // 补全结束符 is called after the last piece, before any result is compared with the whole parse.
    pieces.补全结束符();

    int wholePosition = 0;
    int wholeLine = 0;
    int wholeColumn = 0;
    // The nullptr asks for no message, so only the position, line and column are compared.
    whole.取错误信息(nullptr, &wholePosition, &wholeLine, &wholeColumn);
    int position = 0;
    int line = 0;
    int column = 0;
    Check(pieces.取错误信息(nullptr, &position, &line, &column) == code);
    Check(position == wholePosition && line == wholeLine && column == wholeColumn);
    Check(corvane::testing::Dump(pieces) == corvane::testing::Dump(whole));

    std::vector<JSON节点> nodes;
    whole.取全部节点(nodes);
    const int count = whole.取节点数();
    // Indices are 1-based, and only the first 64 paths are checked.
    for (int k = 1; k <= count && k <= 64; ++k) {
        const std::string path = whole.取节点路径(k);
        Check(whole.查找路径(path) == corvane::testing::ReferenceFind(nodes, path));
        (void)whole.取成员数(path);
        (void)whole.取文本(path, 0, nullptr, true);
    }
    std::string text;
    (void)whole.取JSON文本("", 0, text, (data[1] & 1) != 0);

    if (count > 0) {
        // For example, a count of 5 and seed % 5 == 3 give target 4.
        const int target = 1 + static_cast<int>(seed % static_cast<uint32_t>(count));
        // The edits go to a copy, so whole stays as it was parsed.
        JSON文档 edited = whole;
        (void)edited.添加成员("", target, "x", static_cast<int>(seed % 3) - 1);
        (void)edited.置名称("", target, "[2]");
        (void)edited.插入JSON("", 1, bytes.substr(0, 64));
        (void)edited.删除节点("", target);
        std::vector<JSON节点> after;
        edited.取全部节点(after);
        // These fixed paths are checked whether or not each edit succeeded.
        for (const char* path : {"", "a", "a.b", "[0]", "x"}) {
            Check(edited.查找路径(path) == corvane::testing::ReferenceFind(after, path));
        }
        (void)edited.取JSON文本("", 0, text, true);
    }
    return 0;
}
