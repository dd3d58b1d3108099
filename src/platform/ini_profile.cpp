#include "platform/ini_profile.h"

#include <optional>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace corvane {
namespace {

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

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y) {
            return false;
        }
    }
    return true;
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

Location Find(const std::vector<std::string_view>& lines, std::string_view section,
              std::string_view key) {
    Location location;
    bool inSection = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (const auto name = SectionName(lines[i])) {
            if (inSection) {
                break;  // only the first section of a name counts
            }
            inSection = EqualsIgnoringCase(*name, section);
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
        if (parsed && !location.keyLine && EqualsIgnoringCase(parsed->key, key)) {
            location.keyLine = i;
        }
    }
    return location;
}

}  // namespace

std::string ReadProfileString(std::string_view internalPath, std::string_view section,
                              std::string_view key, std::string_view defaultValue) {
    const auto content = ReadWholeFile(NativePath(internalPath));
    std::string_view result = defaultValue;
    std::vector<std::string_view> lines;
    if (content) {
        lines = SplitLines(*content);
        const Location location = Find(lines, section, key);
        if (location.keyLine) {
            result = ParseKeyLine(lines[*location.keyLine])->value;
        }
    }
    return std::string(result.substr(0, kMaxProfileValueLength));
}

bool WriteProfileString(std::string_view internalPath, std::string_view section,
                        std::string_view key, std::string_view value) {
    const std::filesystem::path file = NativePath(internalPath);
    const std::string content = ReadWholeFile(file).value_or(std::string());
    std::vector<std::string_view> lines = SplitLines(content);
    const Location location = Find(lines, section, key);

    const std::string keyLine = std::string(key) + "=" + std::string(value) + "\r";
    const std::string sectionLine = "[" + std::string(section) + "]\r";
    std::vector<std::string_view> updated = lines;
    if (location.keyLine) {
        updated[*location.keyLine] = keyLine;
    } else if (location.sectionLine) {
        updated.insert(updated.begin() + static_cast<std::ptrdiff_t>(location.sectionEnd), keyLine);
    } else {
        updated.push_back(sectionLine);
        updated.push_back(keyLine);
    }

    std::string output;
    output.reserve(content.size() + keyLine.size() + sectionLine.size() + 2);
    for (const std::string_view line : updated) {
        output.append(line);
        output.push_back('\n');
    }
    return WriteFileAtomically(file, output);
}

}  // namespace corvane
