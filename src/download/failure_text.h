#pragma once

#include <string>

#include "download/engine/task_failure.h"

namespace corvane {

// Why a download failed, as the tooltip of its "下载失败" row says it.
[[nodiscard]] std::string FailureText(const TaskFailure& failure);

}  // namespace corvane
