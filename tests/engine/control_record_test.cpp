/*
 * Checks that a ControlRecord comes back unchanged in every field after FormatControlRecord and
 * then ParseControlRecord. It also checks that WrittenBytesOf counts only the bytes of blocks
 * marked done, and that ParseControlRecord refuses text that is damaged or that the formatter
 * would not write. Sample builds one record whose strings hold separators, escapes and line
 * breaks, and every case starts from it.
 */
#include "download/engine/control_record.h"

#include <string>

#include <gtest/gtest.h>

#include "download/engine/block_layout.h"

namespace corvane {
namespace {

// The size is 3 * BLOCK_SIZE + 1, so the record covers four blocks and its block map needs exactly
// four characters; the last block holds one byte.
ControlRecord Sample() {
    ControlRecord record;
    // GBK bytes whose trail byte is "\" or "=", a "%", a line break: all must come back as they
    // were.
    record.finalPath = "D:\\music\\\xb6\\=100%\n.flac";
    record.shownName = "\xc1\xd6\xbc\xe4 a=b";
    record.address = "http://h/s/x?k=1&v=%41";
    record.notes = {{"mid", "003abc"}, {"quality", "4"}, {"odd key=\n", " "}};
    record.totalSize = 3 * BLOCK_SIZE + 1;
    record.etag = "\"abc\"";
    record.lastModified = "Sun, 06 Nov 1994 08:49:37 GMT";
    record.state = UnfinishedState::Failed;
    record.failure = {TaskFailure::Kind::HttpStatus, 403, 0};
    record.blockMap = "1010";
    return record;
}

void ExpectSame(const ControlRecord& a, const ControlRecord& b) {
    EXPECT_EQ(a.finalPath, b.finalPath);
    EXPECT_EQ(a.shownName, b.shownName);
    EXPECT_EQ(a.address, b.address);
    EXPECT_EQ(a.notes, b.notes);
    EXPECT_EQ(a.totalSize, b.totalSize);
    EXPECT_EQ(a.etag, b.etag);
    EXPECT_EQ(a.lastModified, b.lastModified);
    EXPECT_EQ(a.state, b.state);
    EXPECT_EQ(a.failure, b.failure);
    EXPECT_EQ(a.blockMap, b.blockMap);
}

TEST(ControlRecord, EveryFieldComesBackAsItWas) {
    for (const UnfinishedState state :
         {UnfinishedState::Running, UnfinishedState::Paused, UnfinishedState::Failed}) {
        ControlRecord record = Sample();
        // Only the state varies, and each of the three unfinished states must survive the round
        // trip.
        record.state = state;
        const std::string text = FormatControlRecord(record);
        const auto back = ParseControlRecord(text);
        ASSERT_TRUE(back.has_value());
        ExpectSame(*back, record);
    }
    // Blocks 1 and 3: one whole block each.
    EXPECT_EQ(WrittenBytesOf(Sample(), BLOCK_SIZE), 2 * BLOCK_SIZE);
    ControlRecord last = Sample();
    last.blockMap = "0001";
    // Only the short last block is marked: 3 * BLOCK_SIZE + 1 less three whole blocks leaves 1
    // byte.
    EXPECT_EQ(WrittenBytesOf(last, BLOCK_SIZE), 1);
}

TEST(ControlRecord, TextThisProgramDidNotWriteIsNoRecord) {
    const std::string good = FormatControlRecord(Sample());
    // Each case edits one spot of the good text. find must hit it, or replace throws, so every
    // searched text (the header line, total=3145729, blocks=1010, final=, etag=, %25) is how the
    // formatter writes Sample, with the "%" in a field written as %25.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // With four blocks the map must be exactly four characters of 0 or 1, and the size must be a
    // positive number with nothing after it; each of these edits must give nullopt.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"another format", replaced("corvane-partial 1", "corvane-partial 2")},
        {"cut in its last line", good.substr(0, good.size() - 1)},
        {"cut before the block map", good.substr(0, good.find("blocks="))},
        {"block map too short", replaced("blocks=1010", "blocks=101")},
        {"block map too long", replaced("blocks=1010", "blocks=10100")},
        {"block map with other characters", replaced("blocks=1010", "blocks=10x0")},
        {"size 0", replaced("total=3145729", "total=0")},
        {"size not a number", replaced("total=3145729", "total=3145729x")},
        {"no final path", replaced("final=", "finalX=")},
        {"broken escape", replaced("%25", "%2")},
        {"a line without =", replaced("etag=", "etag")},
    };
    for (const auto& [what, text] : cases) {
        // The case name goes into the failure message, so a failing case names its edit.
        EXPECT_FALSE(ParseControlRecord(text).has_value()) << what;
    }
}

}  // namespace
}  // namespace corvane
