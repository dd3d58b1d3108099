#pragma once

#include "pipeline_ui/user_prompts.h"

namespace corvane {

// The program's message boxes, shown over whichever window is active when they are asked for.
// A box without a title of its own shows the caption "信息："; "提示" boxes and plain messages
// carry the information icon.
[[nodiscard]] UserPrompts ShellPrompts();

}  // namespace corvane
