#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// "bytes first-last/total" of a Content-Range header.
struct ContentRange {
    int64_t first = 0;
    int64_t last = 0;
    int64_t total = 0;
};

// The header block of the final reply to a request (after redirects).
struct ReplyHead {
    long status = 0;
    int64_t contentLength = -1;  // -1 when absent
    std::optional<ContentRange> contentRange;
    std::string etag;
    std::string contentLocation;
    std::string contentEncoding;
    std::string lastModified;
    std::string retryAfter;  // as sent: seconds or an HTTP date
};

// Parses a Content-Range value; nullopt unless it is a complete, ordered "bytes a-b/n".
[[nodiscard]] std::optional<ContentRange> ParseContentRange(std::string_view value);

// Collects a reply's header lines as libcurl hands them over, one at a time, redirects included:
// a status line starts a new head.
class ReplyHeadParser {
public:
    void AddLine(std::string_view line);
    [[nodiscard]] const ReplyHead& Head() const { return head_; }

private:
    ReplyHead head_;
};

// Whether a status is worth another try: the server may answer better later.
[[nodiscard]] bool IsTransientStatus(long status);

// Whether a status says that this address no longer leads to the file (an expired key), so that
// a fresh address may.
[[nodiscard]] bool IsRefusedAddressStatus(long status);

// Seconds a Retry-After value asks to wait (delta seconds or an HTTP date, counted from now),
// nullopt when it is neither.
[[nodiscard]] std::optional<int64_t> RetryAfterSeconds(std::string_view value);

}  // namespace corvane
