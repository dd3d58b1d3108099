#pragma once

#include <filesystem>
#include <string_view>

namespace corvane {

// The native path of one of the program's own modules (libraries it opens when first needed):
// beside the executable in a build or a portable copy, or in lib/corvane/modules beside its bin
// folder when installed. The path beside the executable when neither exists.
[[nodiscard]] std::filesystem::path ProgramModuleFile(std::string_view fileName);

}  // namespace corvane
