// The reply reader gives the same result however the connection cuts the bytes into pieces.
#include <gtest/gtest.h>

#include <string>

#include "platform/http_reply_reader.h"

namespace corvane {
namespace {

using Progress = HttpReplyReader::Progress;

struct Outcome {
    Progress progress;
    std::string body;
    bool operator==(const Outcome&) const = default;
};

// Feeds reply in pieces cut at the given places, then the end of the connection.
Outcome Read(std::string_view reply, std::initializer_list<size_t> cuts) {
    // Both constructor arguments are 1024, well above the size of every reply fed here.
    HttpReplyReader reader(1024, 1024);
    size_t from = 0;
    // Each cut is an absolute offset into reply, not a length. With cuts {3, 7} the pieces are
    // [0,3), [3,7) and the rest, so the cuts must not decrease; equal cuts feed an empty piece.
    for (const size_t cut : cuts) {
        reader.Feed(reply.substr(from, cut - from));
        from = cut;
    }
    // The remainder after the last cut may be empty. It is still fed before End, so the reader
    // sees the close only after every byte has arrived.
    reader.Feed(reply.substr(from));
    reader.End();
    // State is read after End, so a reply read to the close, or one cut short, has already been
    // settled as complete or failed.
    return {reader.State(), reader.TakeBody()};
}

TEST(HttpReplyReader, EverySplitGivesTheWholeReadsResult) {
    const std::string replies[] = {
        "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
        "3;x=\"a\"\r\nhel\r\n2\r\nlo\r\n0\r\nT: 1\r\n\r\n",
        "HTTP/1.0 200 OK\n\nto the end",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nhelXX0\r\n\r\n",  // no CRLF
        "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello",                         // cut
    };
    for (const std::string& reply : replies) {
        const Outcome whole = Read(reply, {});
        // For a reply of n bytes this tries every pair with 0 <= first <= second <= n, about n²/2
        // reads, including empty pieces at the start, middle and end.
        for (size_t first = 0; first <= reply.size(); ++first) {
            for (size_t second = first; second <= reply.size(); ++second) {
                ASSERT_EQ(Read(reply, {first, second}), whole)
                    << reply << " cut at " << first << " and " << second;
            }
        }
    }
    // The loop proves only that split reads agree with the whole read; these lines pin what the
    // whole read must be, including failure for the missing CRLF and the short length.
    EXPECT_EQ(Read(replies[0], {}), (Outcome{Progress::kComplete, "hello"}));
    EXPECT_EQ(Read(replies[1], {}), (Outcome{Progress::kComplete, "hello"}));
    EXPECT_EQ(Read(replies[2], {}), (Outcome{Progress::kComplete, "to the end"}));
    EXPECT_EQ(Read(replies[3], {}).progress, Progress::kFailed);
    EXPECT_EQ(Read(replies[4], {}).progress, Progress::kFailed);
}

TEST(HttpReplyReader, HeadIsKnownBeforeTheBodyArrives) {
    HttpReplyReader reader(1024, 1024);
    // The status and headers are all present, but without the blank line that ends the head the
    // reader still asks for more.
    EXPECT_EQ(reader.Feed("HTTP/1.1 301 Moved\r\nLOCATION:  /next \r\nContent-Length: 100\r\n"),
              Progress::kMore);
    EXPECT_FALSE(reader.HeadRead());
    EXPECT_EQ(reader.Feed("\r\npart"), Progress::kMore);
    ASSERT_TRUE(reader.HeadRead());
    EXPECT_EQ(reader.Status(), 301);
    // Lookup ignores the name's case, and the value comes back trimmed: "  /next " gives "/next".
    EXPECT_EQ(reader.Header("location"), "/next");
    // An absent header gives nullopt, not an empty string.
    EXPECT_EQ(reader.Header("Retry-After"), std::nullopt);
}

}  // namespace
}  // namespace corvane
