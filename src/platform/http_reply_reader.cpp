/*
 * Parses one HTTP/1.x reply incrementally: Feed appends bytes to a buffer and repeatedly calls
 * Advance, which acts according to the current Step and consumes from position_. Lines come
 * through NextLine under a length limit; the status line, header lines and chunk-size lines each
 * have their own taker, and EndOfHead chooses how the body is framed once the blank line after the
 * headers arrives. Body bytes collect in body_ under maxBodyBytes_, and every head, interim and
 * trailer line counts against maxHeadBytes_. Any failure sets progress_ to kFailed, after which
 * Feed and End only report that state.
 */
#include "platform/http_reply_reader.h"

#include <algorithm>
#include <limits>

#include "platform/ascii_text.h"

namespace corvane {
namespace {

// A chunk-size line: the size, perhaps extensions the reader ignores, and the line end.
constexpr size_t kMostChunkLineBytes = 4096;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Gives 0 to 15 for a hex digit in either case and -1 for anything else; TakeChunkSize stops
// reading a size at the first -1.
int HexValue(char c) {
    if (IsDigit(c)) {
        return c - '0';
    }
    const char lower = AsciiLower(c);
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// A header name: one or more token characters.
bool IsToken(std::string_view name) {
    static constexpr std::string_view kMarks = "!#$%&'*+-.^_`|~";
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return IsDigit(c) || (AsciiLower(c) >= 'a' && AsciiLower(c) <= 'z') ||
               kMarks.find(c) != std::string_view::npos;
    });
}

// Digits only; nothing for anything else or a value beyond 64 bits.
std::optional<uint64_t> ParseLength(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (const char c : text) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
        const auto digit = static_cast<uint64_t>(c - '0');
        // Rejects before multiplying: with value 1844674407370955161 and digit 6 the bound is (max
        // - 6) / 10 = 1844674407370955160, so the value exceeds it, while digit 5 still fits
        // exactly at the maximum.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

// Calls take(element) for each comma-separated element of a header value, trimmed, empty
// elements skipped; stops at the first false.
template <typename Take>
bool EachElement(std::string_view value, Take take) {
    while (true) {
        // With no comma, substr(0, npos) takes the whole rest and the loop ends after it, so
        // "a,,b" yields a and b and ", " yields nothing.
        const size_t comma = value.find(',');
        const std::string_view element = TrimSpacesAndTabs(value.substr(0, comma));
        if (!element.empty() && !take(element)) {
            return false;
        }
        if (comma == std::string_view::npos) {
            return true;
        }
        value.remove_prefix(comma + 1);
    }
}

}  // namespace

HttpReplyReader::HttpReplyReader(size_t maxHeadBytes, uint64_t maxBodyBytes)
    : maxHeadBytes_(maxHeadBytes), maxBodyBytes_(maxBodyBytes) {}

HttpReplyReader::Progress HttpReplyReader::Feed(std::string_view bytes) {
    // Once complete or failed, the reader ignores further bytes and repeats its result.
    if (progress_ != Progress::kMore) {
        return progress_;
    }
    buffer_.append(bytes);
    // Steps until one needs more bytes, the reply ends or a failure is recorded.
    while (progress_ == Progress::kMore && Advance()) {
    }
    // Drops the consumed prefix so that buffer_ keeps only unread bytes between calls; an
    // unfinished line stays for the next Feed.
    buffer_.erase(0, position_);
    position_ = 0;
    return progress_;
}

HttpReplyReader::Progress HttpReplyReader::End() {
    if (progress_ == Progress::kMore) {
        // Only a body framed by the end of the connection can finish here; ending during the head,
        // a chunk or a Content-Length body means the reply was cut short.
        if (step_ == Step::kBodyToEnd) {
            Complete();
        } else {
            Fail();
        }
    }
    return progress_;
}

std::optional<std::string_view> HttpReplyReader::Header(std::string_view name) const {
    // Names are stored in lower case and compared ignoring case, so a caller may ask in any case;
    // the scan is linear and returns the first match.
    for (const auto& [lowerName, value] : headers_) {
        if (EqualsIgnoringAsciiCase(lowerName, name)) {
            return std::string_view(value);
        }
    }
    return std::nullopt;
}

void HttpReplyReader::Complete() {
    step_ = Step::kDone;
    progress_ = Progress::kComplete;
}

std::optional<std::string_view> HttpReplyReader::NextLine(size_t limit) {
    const std::string_view rest = std::string_view(buffer_).substr(position_);
    const size_t end = rest.find('\n');
    // Waits while no line end has arrived and the partial line still fits in limit; fails once the
    // unfinished text is longer than limit or a line end arrives beyond it. The limit counts the
    // line end, so with limit 2 only "\n" or "\r\n" can pass.
    if (end == std::string_view::npos || end + 1 > limit) {
        if (rest.size() > limit || end != std::string_view::npos) {
            Fail();
        }
        return std::nullopt;
    }
    std::string_view line = rest.substr(0, end);
    // Both CRLF and a bare LF end a line; only the one CR directly before the LF is removed.
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    // A bare CR or a NUL inside a line is where replies get split or smuggled.
    if (line.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos) {
        Fail();
        return std::nullopt;
    }
    // The position moves only past a line that is returned, so an incomplete line stays
    // unconsumed.
    position_ += end + 1;
    return line;
}

bool HttpReplyReader::Advance() {
    // The head budget still left, shared by status lines, headers, interim replies and trailers;
    // once headBytes_ reaches the limit the room is 0 and any further head byte fails in NextLine.
    const size_t headRoom = maxHeadBytes_ - std::min(headBytes_, maxHeadBytes_);
    switch (step_) {
        case Step::kStatusLine:
        case Step::kHeaders:
        case Step::kTrailers: {
            const size_t before = position_;
            const std::optional<std::string_view> line = NextLine(headRoom);
            if (!line) {
                return false;
            }
            // Counts the consumed bytes, line end included.
            headBytes_ += position_ - before;
            if (step_ == Step::kStatusLine) {
                if (!TakeStatusLine(*line)) {
                    Fail();
                }
                // The step moves on even after a failure; Feed's loop stops on kFailed.
                step_ = Step::kHeaders;
            } else if (line->empty()) {
                if (step_ == Step::kTrailers) {
                    Complete();
                } else {
                    EndOfHead();
                }
            } else if (step_ == Step::kHeaders && !TakeHeaderLine(*line)) {
                Fail();
            }
            return true;
        }
        case Step::kChunkSize: {
            const std::optional<std::string_view> line = NextLine(kMostChunkLineBytes);
            if (!line) {
                return false;
            }
            TakeChunkSize(*line);
            return true;
        }
        case Step::kChunkDataEnd: {
            // The line end after a chunk's data; any other content there fails.
            const std::optional<std::string_view> line = NextLine(2);
            if (!line) {
                return false;
            }
            if (!line->empty()) {
                Fail();
            }
            step_ = Step::kChunkSize;
            return true;
        }
        case Step::kChunkData:
        case Step::kFixedBody:
        case Step::kBodyToEnd:
            TakeBodyBytes();
            // A body read to the end never completes here and waits for End; the other bodies wait
            // until remaining_ reaches 0.
            if (step_ == Step::kBodyToEnd || remaining_ > 0) {
                return false;
            }
            if (step_ == Step::kChunkData) {
                step_ = Step::kChunkDataEnd;
            } else {
                Complete();
            }
            return true;
        case Step::kDone:
            return false;
    }
    return false;
}

bool HttpReplyReader::TakeStatusLine(std::string_view line) {
    // "HTTP/1.x 200", then a space and a reason phrase or nothing.
    if (line.size() < 12 || !line.starts_with("HTTP/1.") || !IsDigit(line[7]) || line[8] != ' ' ||
        !IsDigit(line[9]) || !IsDigit(line[10]) || !IsDigit(line[11]) ||
        (line.size() > 12 && line[12] != ' ')) {
        return false;
    }
    // "HTTP/1.1 404 Not Found" gives 404; clearing the headers drops those of a preceding interim
    // reply, so headers_ only ever belongs to the reply being read.
    status_ = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    headers_.clear();
    return status_ >= 100 && status_ <= 599;
}

bool HttpReplyReader::TakeHeaderLine(std::string_view line) {
    // A line starting with white space continues the previous one (obs-fold); it is refused, as
    // is white space between the name and the colon.
    const size_t colon = line.find(':');
    // A folded line starts with a space, and a name followed by space before the colon ends in
    // one, so IsToken refuses both.
    if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) {
        return false;
    }
    std::string name(line.substr(0, colon));
    // Stored in lower case so that EndOfHead can compare names with plain ==.
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return AsciiLower(c); });
    headers_.emplace_back(std::move(name), std::string(TrimSpacesAndTabs(line.substr(colon + 1))));
    return true;
}

void HttpReplyReader::EndOfHead() {
    // For 100 to 199 the reader returns to the status line and reads the next reply's head.
    if (status_ < 200) {
        // 101 would switch to another protocol, which a GET never asks for; the others are
        // interim and the real reply follows.
        if (status_ == 101) {
            Fail();
        }
        step_ = Step::kStatusLine;
        return;
    }
    if (status_ == 204 || status_ == 304) {
        Complete();
        return;
    }
    bool encoded = false;
    size_t codings = 0;
    bool chunked = false;
    std::optional<uint64_t> length;
    bool badLength = false;
    for (const auto& [name, value] : headers_) {
        if (name == "transfer-encoding") {
            encoded = true;
            // Counts every coding over all Transfer-Encoding headers, while chunked tells whether
            // the last one seen was chunked: "gzip, chunked" gives two codings and fails below,
            // "chunked" alone reads chunks.
            EachElement(value, [&](std::string_view coding) {
                ++codings;
                chunked = EqualsIgnoringAsciiCase(coding, "chunked");
                return true;
            });
        } else if (name == "content-length") {
            // "3, 3" is one length said twice; "3, 4", "" and "," are no length to trust.
            size_t elements = 0;
            // length persists over header lines, so two Content-Length headers of 3 agree while 3
            // and 4 fail.
            EachElement(value, [&](std::string_view element) {
                ++elements;
                const std::optional<uint64_t> parsed = ParseLength(element);
                badLength = badLength || !parsed || (length && *length != *parsed);
                length = parsed;
                return !badLength;
            });
            // A value with no element at all, such as "" or ",", also fails.
            badLength = badLength || elements == 0;
        }
    }
    // Transfer-Encoding takes precedence: when it is present, any Content-Length is ignored.
    if (encoded) {
        // We ask for the identity coding, so chunked is the only transfer coding to expect.
        if (codings == 1 && chunked) {
            step_ = Step::kChunkSize;
        } else {
            Fail();
        }
        return;
    }
    if (badLength) {
        Fail();
    } else if (!length) {
        // No length and no chunking: the body lasts until the connection ends.
        step_ = Step::kBodyToEnd;
    } else if (*length > maxBodyBytes_) {
        Fail();
    } else if (*length == 0) {
        Complete();
    } else {
        remaining_ = *length;
        step_ = Step::kFixedBody;
    }
}

void HttpReplyReader::TakeChunkSize(std::string_view line) {
    // The body budget still unused; each chunk must fit in it.
    const uint64_t room = maxBodyBytes_ - std::min<uint64_t>(body_.size(), maxBodyBytes_);
    uint64_t size = 0;
    size_t digits = 0;
    for (; digits < line.size(); ++digits) {
        const int value = HexValue(line[digits]);
        if (value < 0) {
            break;
        }
        // Checked before it grows, so that no size wraps around.
        if (size > room / 16) {
            Fail();
            return;
        }
        size = size * 16 + static_cast<uint64_t>(value);
        if (size > room) {
            Fail();
            return;
        }
    }
    const std::string_view rest = TrimSpacesAndTabs(line.substr(digits));
    // At least one hex digit must lead; after it only spaces or an extension starting with ';' may
    // follow, so "1a;x=y" gives 26 while "1a x" fails.
    if (digits == 0 || (!rest.empty() && rest.front() != ';')) {
        Fail();
        return;
    }
    if (size == 0) {
        // A zero-size chunk is the last one; trailer lines follow until a blank line.
        step_ = Step::kTrailers;
    } else {
        remaining_ = size;
        step_ = Step::kChunkData;
    }
}

void HttpReplyReader::TakeBodyBytes() {
    const size_t available = buffer_.size() - position_;
    if (step_ == Step::kBodyToEnd) {
        // A body read to the end has no announced size, so every piece is checked against the
        // budget before it is kept.
        if (available > maxBodyBytes_ - std::min<uint64_t>(body_.size(), maxBodyBytes_)) {
            Fail();
            return;
        }
        body_.append(buffer_, position_, available);
        position_ += available;
        return;
    }
    // A piece may hold more than the current chunk or body needs; only remaining_ bytes are taken
    // and the rest stays in the buffer for the next step.
    const auto take = static_cast<size_t>(std::min<uint64_t>(available, remaining_));
    body_.append(buffer_, position_, take);
    position_ += take;
    remaining_ -= take;
}

}  // namespace corvane
