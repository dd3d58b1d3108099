#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace corvane {

class JSON文档;

// Reads one parsed service reply by path, the way the song and playlist readers need it.
class ReplyReader {
public:
    ReplyReader();
    ~ReplyReader();
    ReplyReader(const ReplyReader&) = delete;
    ReplyReader& operator=(const ReplyReader&) = delete;

    // Parses an internal text leniently; false when the text is no JSON document.
    [[nodiscard]] bool Parse(std::string_view text);
    // Whether the path names a node.
    [[nodiscard]] bool Has(std::string_view path);
    // The number of direct members of the node at path.
    [[nodiscard]] int MemberCount(std::string_view path);
    // The node's text with escapes decoded; empty when the path names nothing.
    [[nodiscard]] std::string Text(std::string_view path);

private:
    std::unique_ptr<JSON文档> document_;
};

// Parses a reply and calls readElement with the path of each element of the list at listPath
// ("list[0]", "list[1]", ...). False when the reply does not parse; a reply without the list
// reads no element.
[[nodiscard]] bool ReadReplyList(
    std::string_view json, std::string_view listPath,
    const std::function<void(ReplyReader& reply, const std::string& elementPath)>& readElement);

}  // namespace corvane
