#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

// Reads one HTTP/1.x reply to a GET from a connection's bytes as they arrive, in pieces of any
// size. Interim 1xx replies are skipped. The body is framed by Transfer-Encoding: chunked, else
// by Content-Length, else by the end of the connection; 204 and 304 have none. Anything the
// reader cannot take for certain (a malformed status line, a folded header line, conflicting
// lengths, a bad chunk size, a body cut short, a head or body over its limit) ends in kFailed,
// never in a guess.
class HttpReplyReader {
public:
    enum class Progress { kMore, kComplete, kFailed };

    HttpReplyReader(size_t maxHeadBytes, uint64_t maxBodyBytes);

    // Takes the next bytes received.
    Progress Feed(std::string_view bytes);
    // The connection ended in order: completes a body read to the end, fails anything else.
    Progress End();

    [[nodiscard]] Progress State() const { return progress_; }
    // Whether the final reply's head has been read; Status and Header hold from then on.
    [[nodiscard]] bool HeadRead() const {
        return step_ != Step::kStatusLine && step_ != Step::kHeaders;
    }
    [[nodiscard]] int Status() const { return status_; }
    // The first value of a header of the final reply, name compared case-insensitively.
    [[nodiscard]] std::optional<std::string_view> Header(std::string_view name) const;
    [[nodiscard]] std::string TakeBody() { return std::move(body_); }

private:
    enum class Step {
        kStatusLine,
        kHeaders,
        kChunkSize,
        kChunkData,
        kChunkDataEnd,
        kTrailers,
        kFixedBody,
        kBodyToEnd,
        kDone,
    };

    // One step over buffer_ from position_; false when it needs more bytes or has ended.
    bool Advance();
    std::optional<std::string_view> NextLine(size_t limit);
    bool TakeStatusLine(std::string_view line);
    bool TakeHeaderLine(std::string_view line);
    void EndOfHead();
    void TakeChunkSize(std::string_view line);
    void TakeBodyBytes();
    void Complete();
    void Fail() { progress_ = Progress::kFailed; }

    size_t maxHeadBytes_;
    uint64_t maxBodyBytes_;
    size_t headBytes_ = 0;  // head and trailer bytes so far, interim replies included
    Step step_ = Step::kStatusLine;
    Progress progress_ = Progress::kMore;
    int status_ = 0;
    std::vector<std::pair<std::string, std::string>> headers_;  // lower-case name, value
    uint64_t remaining_ = 0;  // of the current chunk or of the announced body
    std::string buffer_;      // received and not yet consumed, from position_
    size_t position_ = 0;
    std::string body_;
};

}  // namespace corvane
