/*
 * Reads and writes keys of an INI file kept as a list of lines. For a read, SplitLines cuts the
 * file into lines and Find locates the first section of the given name and the first matching key
 * in it. ParseKeyLine then yields that key's trimmed and unquoted value. For a write, every entry
 * is checked first, and the existing file is read; a file that exists but cannot be read is
 * refused. Each line is then kept with its own bytes. For each entry, the key line is replaced,
 * inserted at the end of its section, or appended under a new section, and the joined text
 * replaces the file in one WriteFileAtomically call.
 */
#include "platform/ini_profile.h"

#include <optional>
#include <span>
#include <vector>

#include "platform/ascii_text.h"
#include "platform/atomic_file.h"
#include "platform/control_characters.h"
#include "platform/paths.h"

namespace corvane {
namespace {

// Only space, tab and CR count as blanks; CR is included so that lines ending in CR LF compare and
// parse like lines ending in LF alone.
std::string_view TrimBlanks(std::string_view text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The lines of a file, each without its "\n" (a "\r" before it stays and is trimmed away).
std::vector<std::string_view> SplitLines(std::string_view content) {
    std::vector<std::string_view> lines;
    while (!content.empty()) {
        const auto end = content.find('\n');
        if (end == std::string_view::npos) {
            lines.push_back(content);
            break;
        }
        lines.push_back(content.substr(0, end));
        content.remove_prefix(end + 1);
    }
    return lines;
}

// Any line whose first non-blank byte is '[' is a section header. The name runs to the first ']',
// or to the line's end when there is none, and is trimmed. For example, "[ Net ] x" names "Net"
// and the text after ']' is ignored.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = TrimBlanks(line);
    if (line.empty() || line.front() != '[') {
        return std::nullopt;
    }
    const auto close = line.find(']');
    return TrimBlanks(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

// Blank lines, lines starting with ';' and lines without '=' are not key lines. The key ends at
// the first '=', so "a = b=c" gives key "a" and value "b=c".
std::optional<KeyLine> ParseKeyLine(std::string_view line) {
    const std::string_view trimmed = TrimBlanks(line);
    if (trimmed.empty() || trimmed.front() == ';') {
        return std::nullopt;
    }
    const auto equals = trimmed.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view value = TrimBlanks(trimmed.substr(equals + 1));
    // A value written between a matching pair of quotes is read without them.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return KeyLine{TrimBlanks(trimmed.substr(0, equals)), value};
}

// Where a section and a key lie in the lines of a file.
struct Location {
    std::optional<size_t> sectionLine;
    std::optional<size_t> keyLine;
    size_t sectionEnd = 0;  // one past the section's last non-blank line
};

// Scanning stops at the first header after the matching section, so keys in a later section of the
// same name are never found. sectionEnd ignores blank lines, so a key inserted at sectionEnd goes
// before the blank lines that separate the section from the next one.
Location Find(const std::vector<std::string_view>& lines, std::string_view section,
              std::string_view key) {
    Location location;
    bool inSection = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (const auto name = SectionName(lines[i])) {
            if (inSection) {
                break;  // only the first section of a name counts
            }
            inSection = EqualsIgnoringAsciiCase(*name, section);
            if (inSection) {
                location.sectionLine = i;
                location.sectionEnd = i + 1;
            }
            continue;
        }
        if (!inSection) {
            continue;
        }
        if (!TrimBlanks(lines[i]).empty()) {
            location.sectionEnd = i + 1;
        }
        const auto parsed = ParseKeyLine(lines[i]);
        // Only the first key line of a name is taken; later duplicates are neither read nor
        // replaced.
        if (parsed && !location.keyLine && EqualsIgnoringAsciiCase(parsed->key, key)) {
            location.keyLine = i;
        }
    }
    return location;
}

}  // namespace

// The views in lines and the value found point into content, which lives until the copy at the
// return. The length cut also applies to defaultValue.
std::string ReadProfileString(std::string_view internalPath, std::string_view section,
                              std::string_view key, std::string_view defaultValue) {
    const auto content = ReadWholeFile(NativePath(internalPath));
    std::string_view result = defaultValue;
    std::vector<std::string_view> lines;
    if (content) {
        lines = SplitLines(*content);
        const Location location = Find(lines, section, key);
        if (location.keyLine) {
            // The dereference holds because Find sets keyLine only on a line that ParseKeyLine
            // accepted.
            result = ParseKeyLine(lines[*location.keyLine])->value;
        }
    }
    return std::string(result.substr(0, kMaxProfileValueLength));
}

// Passing no failure pointer drops the reason for a refusal.
bool WriteProfileString(std::string_view internalPath, std::string_view section,
                        std::string_view key, std::string_view value) {
    const ProfileEntry entry{key, value};
    return WriteProfileStrings(internalPath, section, {&entry, 1});
}

bool WriteProfileStrings(std::string_view internalPath, std::string_view section,
                         std::span<const ProfileEntry> entries, std::string* failure) {
    // Every entry is checked before the file is touched, so one bad entry stops all of them. A key
    // with '=', '[' or ']' would not read back as the same key or would read as a section header.
    for (const ProfileEntry& entry : entries) {
        if (HasControlCharacter(entry.key) || HasControlCharacter(entry.value) ||
            entry.key.find_first_of("=[]") != std::string_view::npos) {
            if (failure != nullptr) {
                *failure = "a value holds a line break or another control character";
            }
            return false;
        }
    }
    const std::filesystem::path file = NativePath(internalPath);
    bool missing = false;
    const std::optional<std::string> content = ReadWholeFile(file, &missing);
    // A missing file is read as empty, so the write creates it.
    if (!content && !missing) {
        // Writing now would replace everything the file holds with the few keys written.
        if (failure != nullptr) {
            *failure = "cannot read " + file.string();
        }
        return false;
    }
    // Each line keeps its own bytes, its line end included; only the lines of the keys written
    // change.
    const std::string old = content.value_or(std::string());
    // The "\n" that SplitLines removed is put back, and the last line loses it again when the file
    // had no final line end. The joined lines therefore equal the old bytes: "a\r\nb" becomes
    // {"a\r\n", "b"}.
    std::vector<std::string> lines;
    for (const std::string_view line : SplitLines(old)) {
        lines.emplace_back(line);
        lines.back().push_back('\n');
    }
    if (!old.empty() && !old.ends_with('\n')) {
        lines.back().pop_back();
    }
    for (const ProfileEntry& entry : entries) {
        // Views are rebuilt for every entry because an earlier entry may have inserted lines or a
        // whole section that this one must see.
        std::vector<std::string_view> views;
        for (const std::string& line : lines) {
            // The bool from ends_with counts as 1 or 0, so only the "\n" is cut and any "\r" is
            // left for TrimBlanks.
            views.push_back(std::string_view(line).substr(0, line.size() - line.ends_with('\n')));
        }
        const Location location = Find(views, section, entry.key);
        // Lines written here end in CR LF whatever line ends the file uses.
        std::string keyLine = std::string(entry.key) + "=" + std::string(entry.value) + "\r\n";
        if (location.keyLine) {
            lines[*location.keyLine] = std::move(keyLine);
            continue;
        }
        const size_t at = location.sectionLine ? location.sectionEnd : lines.size();
        // Only the file's last line can lack "\n"; a line inserted or appended after it would
        // otherwise join it.
        if (at > 0 && !lines[at - 1].ends_with('\n')) {
            lines[at - 1] += "\r\n";  // the file's last line had no line end
        }
        // A new section goes at the end of the file. An empty file given section "Net" and key a=1
        // becomes "[Net]\r\na=1\r\n".
        if (!location.sectionLine) {
            lines.push_back("[" + std::string(section) + "]\r\n");
            lines.push_back(std::move(keyLine));
        } else {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(keyLine));
        }
    }
    std::string output;
    for (const std::string& line : lines) {
        output += line;
    }
    return WriteFileAtomically(file, output, FileAccess::kShared, failure);
}

}  // namespace corvane
