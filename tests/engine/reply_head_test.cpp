/*
 * Tests three pure parsers of HTTP reply heads. ParseContentRange must accept only a complete,
 * ordered "bytes first-last/total" value and reject everything else. ReplyHeadParser takes header
 * lines one at a time and must end holding only the head of the last reply after redirects.
 * RetryAfterSeconds must read delta seconds or an HTTP date and reject other forms.
 */
#include "download/engine/reply_head.h"

#include <ctime>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The accepted values include surrounding whitespace and a CRLF, and offsets beyond 32 bits, such
// as a total of 5000000000. The rejected ones are "*" ranges, a last byte equal to the total,
// first above last, an unknown total, "=" for the space, a negative start, trailing text and an
// empty value.
TEST(ContentRange, AcceptsOnlyCompleteOrderedRanges) {
    struct Case {
        const char* value;
        bool valid;
        int64_t first = 0, last = 0, total = 0;
    };
    const Case cases[] = {
        {"bytes 0-499/500", true, 0, 499, 500},
        {" bytes 1048576-2097151/3145729\r\n", true, 1048576, 2097151, 3145729},
        {"bytes 4999610368-4999999999/5000000000", true, 4999610368, 4999999999, 5000000000},
        {"bytes */500", false},
        {"bytes 0-500/500", false},  // last byte past the end
        {"bytes 10-5/500", false},
        {"bytes 0-499/*", false},
        {"bytes=0-499/500", false},
        {"bytes -1-499/500", false},
        {"bytes 0-499/500x", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto range = ParseContentRange(c.value);
        // ASSERT stops the case before an empty optional would be dereferenced below.
        ASSERT_EQ(range.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(range->first, c.first);
            EXPECT_EQ(range->last, c.last);
            EXPECT_EQ(range->total, c.total);
        }
    }
}

// The 302 head's Content-Length and ETag must not survive into the 206 head, and the header names
// are matched regardless of letter case.
TEST(ReplyHeadParser, KeepsOnlyTheHeadOfTheFinalReplyAfterRedirects) {
    ReplyHeadParser parser;
    for (const char* line : {"HTTP/1.1 302 Found\r\n", "Location: /b\r\n", "Content-Length: 9\r\n",
                             "ETag: \"old\"\r\n", "\r\n", "HTTP/1.1 206 Partial Content\r\n",
                             "content-range: bytes 0-9/20\r\n", "CONTENT-LENGTH: 10\r\n",
                             "Content-Location: /x/y.flac\r\n", "\r\n"}) {
        parser.AddLine(line);
    }
    const ReplyHead& head = parser.Head();
    EXPECT_EQ(head.status, 206);
    EXPECT_EQ(head.contentLength, 10);
    ASSERT_TRUE(head.contentRange.has_value());
    EXPECT_EQ(head.contentRange->total, 20);
    EXPECT_EQ(head.etag, "");
    EXPECT_EQ(head.contentLocation, "/x/y.flac");
}

// A value of -1 marks an absent length, and a number followed by other characters is not taken as
// 12.
TEST(ReplyHeadParser, AMalformedLengthCountsAsAbsent) {
    ReplyHeadParser parser;
    parser.AddLine("HTTP/1.1 200 OK\r\n");
    parser.AddLine("Content-Length: 12abc\r\n");
    EXPECT_EQ(parser.Head().contentLength, -1);
}

// Retry-After is delta seconds or an HTTP date; a date is counted from now and never below 0.
TEST(RetryAfter, SecondsAndDatesAreReadAndAnythingElseIsNot) {
    // The date is a GMT HTTP date 60 seconds ahead, and the accepted 58 to 60 allows for time
    // passing and rounding before the parse.
    char inAMinute[64];
    const std::time_t later = std::time(nullptr) + 60;
    std::strftime(inAMinute, sizeof inAMinute, "%a, %d %b %Y %H:%M:%S GMT", std::gmtime(&later));
    const auto fromDate = RetryAfterSeconds(inAMinute);
    ASSERT_TRUE(fromDate.has_value()) << inAMinute;
    EXPECT_GE(*fromDate, 58);
    EXPECT_LE(*fromDate, 60);
    EXPECT_EQ(RetryAfterSeconds(" 120 "), 120);
    EXPECT_EQ(RetryAfterSeconds("0"), 0);
    // A date already past gives 0, never a negative wait.
    EXPECT_EQ(RetryAfterSeconds("Sun, 06 Nov 1994 08:49:37 GMT"), 0);  // already past
    for (const char* bad : {"", "-5", "soon", "1.5", "Sun, 06 Foo 1994 08:49:37 GMT"}) {
        EXPECT_FALSE(RetryAfterSeconds(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace corvane
