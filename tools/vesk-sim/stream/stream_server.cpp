/*
 * Answers HTTP requests for a simulated stream without holding its body in memory. ServeStream
 * applies the delay, error and empty-reply faults first. It then picks 200 or 206 from the Range
 * and If-Range headers through ParseSingleRange. Finally it hands a shared BodyProducer to httplib
 * as a sized or chunked content provider. The producer maps each body offset to stream offset
 * start + offset, throttles it and stops at the cut point. EtagOf is both sent and compared with
 * If-Range, so the two uses stay consistent.
 */
#include "stream_server.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include <httplib.h>

#include "stream_seed.h"

namespace vesk_sim {
namespace {

constexpr size_t kChunkBytes = 64 * 1024;
// Added to both ends of the advertised Content-Range under wrongContentRange, while the body bytes
// still come from the true offset.
constexpr uint64_t kWrongRangeShift = 1048576;  // one download block

struct ByteRange {
    uint64_t first = 0;
    uint64_t last = 0;  // inclusive
};

// Accepts only a whole run of decimal digits. Empty text, a sign, spaces, trailing characters or a
// value past uint64_t give nullopt.
std::optional<uint64_t> ParseNumber(std::string_view text) {
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// One "bytes=first-last", "bytes=first-" or "bytes=-suffix" range. Anything else (several
// ranges, garbage) gives nullopt and the whole file is served, as HTTP allows.
std::optional<ByteRange> ParseSingleRange(std::string_view header, uint64_t size) {
    constexpr std::string_view prefix = "bytes=";
    while (!header.empty() && header.front() == ' ') {
        header.remove_prefix(1);
    }
    if (!header.starts_with(prefix)) {
        return std::nullopt;
    }
    header.remove_prefix(prefix.size());
    const size_t dash = header.find('-');
    if (dash == std::string_view::npos || header.find(',') != std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view firstText = header.substr(0, dash);
    const std::string_view lastText = header.substr(dash + 1);
    // Suffix form means the last N bytes, capped at the size: "bytes=-500" on 300 bytes gives
    // 0-299. A zero suffix is rejected.
    if (firstText.empty()) {
        const auto suffix = ParseNumber(lastText);
        if (!suffix || *suffix == 0) {
            return std::nullopt;
        }
        const uint64_t length = std::min(*suffix, size);
        return ByteRange{size - length, size - 1};
    }
    const auto first = ParseNumber(firstText);
    if (!first) {
        return std::nullopt;
    }
    if (lastText.empty()) {
        // Open-ended form runs from first to the last byte. A first at or past size is returned
        // unchanged, and ServeStream answers it with 416, as it does any range on an empty stream.
        return ByteRange{*first, size == 0 ? 0 : size - 1};
    }
    const auto last = ParseNumber(lastText);
    if (!last || *last < *first) {
        return std::nullopt;
    }
    // A last offset at or past the end means "up to the end".
    return ByteRange{*first, std::min(*last, size == 0 ? 0 : size - 1)};
}

// Quoted seed in 16 hex digits, a dash and the size in hex, plus "-r" for random bytes. A change
// of name, size or content mode therefore changes the ETag, and an older If-Range stops matching.
std::string EtagOf(std::string_view name, uint64_t size, bool randomBytes) {
    char text[48];
    std::snprintf(text, sizeof text, "\"%016llx-%llx%s\"",
                  static_cast<unsigned long long>(SeedOfName(name)),
                  static_cast<unsigned long long>(size), randomBytes ? "-r" : "");
    return text;
}

// Produces the body bytes [start, start + length) of the stream piece by piece, applying the
// cut and the rate limit of the faults. offset counts from the start of the body.
class BodyProducer {
public:
    BodyProducer(std::string name, uint64_t size, uint64_t start, uint64_t length,
                 const StreamFaults& faults)
        : name_(std::move(name)), size_(size), start_(start), length_(length), faults_(faults) {}

    // Writes the next piece at body offset; false ends the reply by closing the connection.
    bool WriteAt(uint64_t offset, httplib::DataSink& sink) {
        if (offset >= length_) {
            return true;
        }
        // Returning false at the cut point aborts the reply, so the client gets exactly
        // cutAfterBytes body bytes.
        if (faults_.cutAfterBytes >= 0 && offset >= static_cast<uint64_t>(faults_.cutAfterBytes)) {
            return false;
        }
        uint64_t piece = std::min<uint64_t>(ChunkSize(), length_ - offset);
        // Trims the piece to end exactly at the cut: a cut of 100000 at offset 65536 gives a
        // 34464-byte piece.
        if (faults_.cutAfterBytes >= 0) {
            piece = std::min<uint64_t>(piece, faults_.cutAfterBytes - offset);
        }
        WaitForRate(offset + piece);
        buffer_.resize(piece);
        if (faults_.randomBytes) {
            FillStreamBytes(name_, start_ + offset, buffer_.data(), piece);
        } else {
            FillServedBytes(name_, size_, start_ + offset, buffer_.data(), piece);
        }
        return sink.write(buffer_.data(), piece);
    }

private:
    // A rate of 100000 bytes/s gives 5000-byte pieces. A rate of 10000 gives 500, which is raised
    // to 1024, so low rates send fewer than twenty pieces a second.
    size_t ChunkSize() const {
        if (faults_.rateLimitBytesPerSecond <= 0) {
            return kChunkBytes;
        }
        // About twenty pieces a second keep a throttled reply smooth.
        return std::clamp<size_t>(faults_.rateLimitBytesPerSecond / 20, 1024, kChunkBytes);
    }

    // Paces by the total since the first piece of this reply: the due time is started_ +
    // bytesAfterPiece / rate. For example, 5000 bytes at 100000 bytes/s are due 50 ms after the
    // start. A piece that is already late does not sleep, so the reply catches up.
    void WaitForRate(uint64_t bytesAfterPiece) {
        if (faults_.rateLimitBytesPerSecond <= 0) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (!started_) {
            started_ = now;
        }
        const auto due = *started_ + std::chrono::microseconds(
                                         bytesAfterPiece * 1000000 /
                                         static_cast<uint64_t>(faults_.rateLimitBytesPerSecond));
        std::this_thread::sleep_until(due);
    }

    std::string name_;
    uint64_t size_;
    uint64_t start_;
    uint64_t length_;
    StreamFaults faults_;
    std::optional<std::chrono::steady_clock::time_point> started_;
    std::vector<char> buffer_;
};

}  // namespace

void ServeStream(const httplib::Request& request, httplib::Response& response,
                 std::string_view name, uint64_t size, const StreamFaults& faults) {
    if (faults.firstByteDelayMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(faults.firstByteDelayMs));
    }
    // The range is answered here, fault by fault; httplib would otherwise cut the body again.
    const_cast<httplib::Request&>(request).ranges.clear();

    response.set_header("ETag", EtagOf(name, size, faults.randomBytes));
    response.set_header("Accept-Ranges", "bytes");
    if (faults.errorStatus != 0) {
        response.status = faults.errorStatus;
        response.set_content(
            "<html><body>error " + std::to_string(faults.errorStatus) + "</body></html>",
            "text/html");
        return;
    }
    if (faults.emptyReply) {
        response.status = 200;
        response.set_content("", "application/octet-stream");
        return;
    }

    uint64_t first = 0;
    uint64_t length = size;
    response.status = 200;
    // A range pinned to another version of the file gets the whole current file.
    const bool rangeStillFits =
        !request.has_header("If-Range") ||
        request.get_header_value("If-Range") == EtagOf(name, size, faults.randomBytes);
    // The Range is honoured without If-Range, or with an If-Range equal to the current ETag. Under
    // ignoreRange, first stays 0 and length stays size, so the whole file goes out with 200.
    if (request.has_header("Range") && !faults.ignoreRange && rangeStillFits) {
        const auto range = ParseSingleRange(request.get_header_value("Range"), size);
        if (range && (size == 0 || range->first >= size)) {
            response.status = 416;
            response.set_header("Content-Range", "bytes */" + std::to_string(size));
            response.set_content("", "application/octet-stream");
            return;
        }
        if (range) {
            first = range->first;
            length = range->last - range->first + 1;
            // "bytes=100-" on 1000 bytes gives length 900, halved to 450, with Content-Range
            // "bytes 100-549/1000" matching the body. A one-byte range is not halved.
            if (faults.halfRanges && length > 1) {
                length /= 2;
            }
            const uint64_t shift = faults.wrongContentRange ? kWrongRangeShift : 0;
            response.status = 206;
            response.set_header("Content-Range", "bytes " + std::to_string(first + shift) + "-" +
                                                     std::to_string(first + length - 1 + shift) +
                                                     "/" + std::to_string(size));
        }
    }

    // Held by a shared_ptr so every copy of the provider lambda drives the same producer, buffer
    // and rate clock.
    auto producer = std::make_shared<BodyProducer>(std::string(name), size, first, length, faults);
    // Chunked path: no Content-Length is sent. The lambda itself ends the body with sink.done()
    // once offset reaches length, because the producer writes nothing there.
    if (faults.noContentLength) {
        response.set_chunked_content_provider(
            "application/octet-stream", [producer, length](size_t offset, httplib::DataSink& sink) {
                if (offset >= length) {
                    sink.done();
                    return true;
                }
                return producer->WriteAt(offset, sink);
            });
        return;
    }
    if (length == 0) {
        response.set_content("", "application/octet-stream");
        return;
    }
    response.set_content_provider(length, "application/octet-stream",
                                  [producer](size_t offset, size_t, httplib::DataSink& sink) {
                                      return producer->WriteAt(offset, sink);
                                  });
}

}  // namespace vesk_sim
