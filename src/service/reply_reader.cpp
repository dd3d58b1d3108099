/*
 * Wraps one JSON document behind path queries: Parse fills it and Has, MemberCount and Text read
 * it, so Parse comes first; ReadReplyList chains them to walk a list through indexed paths.
 */
#include "service/reply_reader.h"

#include "web/json/json_document.h"

namespace corvane {

// The document sits behind a pointer so the header needs only its declaration; the destructor is
// defined here, where the type is complete.
ReplyReader::ReplyReader() : document_(std::make_unique<JSON文档>()) {}

ReplyReader::~ReplyReader() = default;

bool ReplyReader::Parse(std::string_view text) {
    return document_->解析(text) == 0;
}

bool ReplyReader::Has(std::string_view path) {
    return document_->查找路径(path) != 0;
}

int ReplyReader::MemberCount(std::string_view path) {
    return document_->取成员数(path);
}

std::string ReplyReader::Text(std::string_view path) {
    return document_->取文本(path, 0, nullptr, true);
}

bool ReadReplyList(
    std::string_view json, std::string_view listPath,
    const std::function<void(ReplyReader& reply, const std::string& elementPath)>& readElement) {
    ReplyReader reply;
    if (!reply.Parse(json)) {
        return false;
    }
    if (!reply.Has(listPath)) {
        // A missing list counts as a parsed reply with no elements, so callers get an empty list,
        // not a failure.
        return true;
    }
    const int count = reply.MemberCount(listPath);
    for (int i = 0; i < count; ++i) {
        readElement(reply, std::string(listPath) + "[" + std::to_string(i) + "]");
    }
    return true;
}

}  // namespace corvane
