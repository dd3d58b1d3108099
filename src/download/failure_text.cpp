/*
 * Turns a TaskFailure into the Chinese tooltip text for a failed row, one sentence for each kind,
 * adding the HTTP status or the retry count where the kind carries one.
 */
#include "download/failure_text.h"

namespace corvane {

std::string FailureText(const TaskFailure& failure) {
    switch (failure.kind) {
        case TaskFailure::Kind::HttpStatus:
            return "下载失败：服务器回复 HTTP " + std::to_string(failure.httpStatus);
        case TaskFailure::Kind::ConnectionLost:
            return "下载失败：连接中断，已重试" + std::to_string(failure.retries) + "次";
        case TaskFailure::Kind::FileChanged:
            return "下载失败：服务器上的文件已经改变";
        case TaskFailure::Kind::BadReply:
            return "下载失败：服务器的回复不是这个文件";
        case TaskFailure::Kind::Refused:
            return "下载失败：无法连接下载地址";
        case TaskFailure::Kind::LocalFile:
            return "下载失败：无法写入下载目录";
        // None, like any value outside the enum, gets the bare "下载失败".
        case TaskFailure::Kind::None:
            break;
    }
    return "下载失败";
}

}  // namespace corvane
