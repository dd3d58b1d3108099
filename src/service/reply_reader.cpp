#include "service/reply_reader.h"

#include "web/json/json_document.h"

namespace corvane {

ReplyReader::ReplyReader() : document_(std::make_unique<JSON文档>()) {}

ReplyReader::~ReplyReader() = default;

bool ReplyReader::Parse(std::string_view text) { return document_->解析(text) == 0; }

bool ReplyReader::Has(std::string_view path) { return document_->查找路径(path) != 0; }

int ReplyReader::MemberCount(std::string_view path) { return document_->取成员数(path); }

std::string ReplyReader::Text(std::string_view path) {
    return document_->取文本(path, 0, nullptr, true);
}

}  // namespace corvane
