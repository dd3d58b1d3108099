#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

// Audio streams of the Vesk simulator: deterministic content and the HTTP serving of it, with the
// faults a download must survive. Shared by the simulator program and the download tests.
namespace vesk_sim {

// What a stream reply does wrong. All off by default.
struct StreamFaults {
    bool ignoreRange = false;             // answer a Range request with 200 and the whole file
    bool wrongContentRange = false;       // 206 whose Content-Range start is off by one block
    int64_t cutAfterBytes = -1;           // close the connection after this many body bytes
    int errorStatus = 0;                  // answer 403, 429 or 500 with a short error page
    int64_t rateLimitBytesPerSecond = 0;  // per connection; 0 means unlimited
    bool noContentLength = false;         // chunked reply without Content-Length
    bool emptyReply = false;              // 200 with an empty body
    int firstByteDelayMs = 0;             // wait before the status line
    bool randomBytes = false;             // random bytes in place of the audio container
    bool halfRanges = false;  // answer a range with its first half only (exact Content-Range)
};

// Fills out with length bytes of random-looking content seeded by name, starting at offset. The
// same name, offset and length always give the same bytes.
void FillStreamBytes(std::string_view name, uint64_t offset, char* out, size_t length);

// Fills out with length bytes of the stream of size bytes named name, as it is served, starting
// at offset: the audio container of an audio name (audio_stream.h), FillStreamBytes otherwise.
void FillServedBytes(std::string_view name, uint64_t size, uint64_t offset, char* out,
                     size_t length);

// The SHA-256 of the stream of size bytes as it is served, as 64 lower-case hexadecimal digits.
[[nodiscard]] std::string StreamSha256(std::string_view name, uint64_t size);

// Answers one GET or HEAD request for the stream: 200 with the whole file, or 206 with the exact
// Content-Range for a single "bytes=first-last" range (the whole file again when an If-Range
// does not name the current ETag); ETag and Accept-Ranges always; keep-alive
// as the client asks. The faults change that as described above.
void ServeStream(const httplib::Request& request, httplib::Response& response,
                 std::string_view name, uint64_t size, const StreamFaults& faults);

}  // namespace vesk_sim
