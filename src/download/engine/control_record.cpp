/*
 * Turns a ControlRecord into the line-based text of a control file and back, and sums the bytes
 * its block map marks written. FormatControlRecord writes the format line, then one key=value line
 * per field, with each value passed through Escaped. ParseControlRecord checks the format line,
 * splits each line at its first '=', undoes the escaping with Unescaped and fills the fields. It
 * then rejects a record whose final path, total or block-map length does not hold. Escaped and
 * Unescaped must stay inverse: Escaped writes only uppercase hex, the only case HexDigit reads.
 */
#include "download/engine/control_record.h"

#include <charconv>
#include <cstdio>
#include <vector>

#include "download/engine/block_layout.h"

namespace corvane {
namespace {

// Must be the exact first line; ParseControlRecord rejects any text that does not start with it
// followed by a newline.
constexpr std::string_view kFormatLine = "corvane-partial 1";
// Note keys get this prefix, which no fixed key has, so a note never overwrites a field when the
// text is parsed.
constexpr std::string_view kNotePrefix = "note.";

std::string Escaped(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (unsigned char c : value) {
        // Control bytes, space, '%', '=' and DEL become %XX. A newline (0x0A) is escaped too, so
        // every field stays on one line, and a value's '=' never reaches the text. Bytes 0x80 and
        // up pass through raw. Example: "a b=c" becomes "a%20b%3Dc".
        if (c < 0x21 || c == '%' || c == '=' || c == 0x7F) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<std::string> Unescaped(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        // A '%' needs two more characters. In "ab%4" the '%' at index 2 gives 2+2 >= 4, so the
        // text is rejected rather than read past its end.
        if (i + 2 >= value.size()) {
            return std::nullopt;
        }
        // Lowercase hex is rejected, which matches Escaped's uppercase output.
        const int high = HexDigit(value[i + 1]);
        const int low = HexDigit(value[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::optional<int64_t> Number(std::string_view text) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text, overflow, a sign from_chars won't take such as '+', and trailing characters
    // ("12x") all give nullopt.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Running is handled after the switch, so any value not listed in it also yields "running".
const char* StateName(UnfinishedState state) {
    switch (state) {
        case UnfinishedState::Paused:
            return "paused";
        case UnfinishedState::Failed:
            return "failed";
        case UnfinishedState::Running:
            break;
    }
    return "running";
}

}  // namespace

std::string FormatControlRecord(const ControlRecord& record) {
    std::string text(kFormatLine);
    text += '\n';
    const auto line = [&text](std::string_view key, std::string_view value) {
        text += key;
        text += '=';
        text += Escaped(value);
        text += '\n';
    };
    line("final", record.finalPath);
    line("name", record.shownName);
    line("address", record.address);
    line("total", std::to_string(record.totalSize));
    line("etag", record.etag);
    line("lastModified", record.lastModified);
    line("state", StateName(record.state));
    line("failure", std::to_string(static_cast<int>(record.failure.kind)) + " " +
                        std::to_string(record.failure.httpStatus) + " " +
                        std::to_string(record.failure.retries));
    line("blocks", record.blockMap);
    // notes is a std::map, so the note lines come out sorted by key and formatting the same record
    // twice gives the same text.
    for (const auto& [key, value] : record.notes) {
        line(std::string(kNotePrefix) + Escaped(key), value);
    }
    return text;
}

std::optional<ControlRecord> ParseControlRecord(std::string_view text) {
    // There must be at least one byte past the format line, and it must be '\n'; text that is only
    // the format line is rejected too.
    if (!text.starts_with(kFormatLine) || text.size() <= kFormatLine.size() ||
        text[kFormatLine.size()] != '\n') {
        return std::nullopt;
    }
    text.remove_prefix(kFormatLine.size() + 1);
    ControlRecord record;
    bool hasTotal = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            return std::nullopt;  // a control file always ends with its last line
        }
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        // Splits at the first '='. FormatControlRecord escapes '=' in values and in note keys, so
        // in its own text the first '=' always ends the key.
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view key = line.substr(0, equals);
        const auto value = Unescaped(line.substr(equals + 1));
        if (!value) {
            return std::nullopt;
        }
        // Unknown keys are skipped, and a repeated key keeps its last value.
        if (key == "final") {
            record.finalPath = *value;
        } else if (key == "name") {
            record.shownName = *value;
        } else if (key == "address") {
            record.address = *value;
        } else if (key == "total") {
            const auto total = Number(*value);
            if (!total) {
                return std::nullopt;
            }
            record.totalSize = *total;
            hasTotal = true;
        } else if (key == "etag") {
            record.etag = *value;
        } else if (key == "lastModified") {
            record.lastModified = *value;
        } else if (key == "state") {
            // Any state text other than the two names reads as Running without rejecting the
            // record.
            record.state = *value == "paused"   ? UnfinishedState::Paused
                           : *value == "failed" ? UnfinishedState::Failed
                                                : UnfinishedState::Running;
        } else if (key == "failure") {
            int kind = 0;
            long status = 0;
            int retries = 0;
            // A failure line that is not three numbers, or whose kind is outside 0..LocalFile,
            // leaves the default failure and the record is still accepted.
            if (std::sscanf(value->c_str(), "%d %ld %d", &kind, &status, &retries) == 3 &&
                kind >= 0 && kind <= static_cast<int>(TaskFailure::Kind::LocalFile)) {
                record.failure = {static_cast<TaskFailure::Kind>(kind), status, retries};
            }
        } else if (key == "blocks") {
            // Each character must be '0' or '1'. An empty map passes here but fails the length
            // check below.
            if (value->find_first_not_of("01") != std::string::npos) {
                return std::nullopt;
            }
            record.blockMap = *value;
        } else if (key.starts_with(kNotePrefix)) {
            const auto noteKey = Unescaped(key.substr(kNotePrefix.size()));
            if (!noteKey) {
                return std::nullopt;
            }
            record.notes[*noteKey] = *value;
        }
    }
    // The total must have been present and positive, and the map must hold exactly one character
    // per block of BLOCK_SIZE for that total.
    if (record.finalPath.empty() || !hasTotal || record.totalSize <= 0 ||
        static_cast<int64_t>(record.blockMap.size()) != BlockCount(record.totalSize, BLOCK_SIZE)) {
        return std::nullopt;
    }
    return record;
}

int64_t WrittenBytesOf(const ControlRecord& record, int64_t blockSize) {
    const int64_t count = static_cast<int64_t>(record.blockMap.size());
    int64_t written = 0;
    // k is 1-based, as BlockSpanOf takes it; each block marked '1' adds end minus first of its
    // span.
    for (int64_t k = 1; k <= count; ++k) {
        if (record.blockMap[k - 1] == '1') {
            const BlockSpan span = BlockSpanOf(k, count, record.totalSize, blockSize);
            written += span.end - span.first;
        }
    }
    return written;
}

}  // namespace corvane
