/*
 * Checks that FailureText turns each listed TaskFailure kind, with the HTTP status or retry count
 * it carries, into the message shown for a failed download.
 */
#include "download/failure_text.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(FailureText, EachKindSaysWhy) {
    using Kind = TaskFailure::Kind;
    struct Case {
        TaskFailure failure;
        const char* text;
    };
    // Only HttpStatus shows the second field and only ConnectionLost the third; the other rows
    // leave both at zero.
    const Case cases[] = {
        {{Kind::HttpStatus, 404, 0}, "下载失败：服务器回复 HTTP 404"},
        {{Kind::ConnectionLost, 0, 5}, "下载失败：连接中断，已重试5次"},
        {{Kind::FileChanged, 0, 0}, "下载失败：服务器上的文件已经改变"},
        {{Kind::BadReply, 0, 0}, "下载失败：服务器的回复不是这个文件"},
        {{Kind::Refused, 0, 0}, "下载失败：无法连接下载地址"},
        {{Kind::LocalFile, 0, 0}, "下载失败：无法写入下载目录"},
        {{Kind::None, 0, 0}, "下载失败"},  // the engine has no reason (yet): the state alone
    };
    for (const Case& c : cases) {
        // The kind's number is printed on a mismatch because a Case carries no label of its own.
        EXPECT_EQ(FailureText(c.failure), c.text) << static_cast<int>(c.failure.kind);
    }
}

}  // namespace
}  // namespace corvane
