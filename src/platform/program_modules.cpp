/*
 * Finds one of the program's module files: the copy beside the executable is used unless it is
 * missing and the installed copy under ../lib/corvane/modules exists.
 */
#include "platform/program_modules.h"

#include <system_error>

#include "platform/paths.h"

namespace corvane {

std::filesystem::path ProgramModuleFile(std::string_view fileName) {
    const std::filesystem::path programFolder = NativePath(ProgramFolder());
    const std::filesystem::path beside = programFolder / fileName;
    const std::filesystem::path installed =
        programFolder / ".." / "lib" / "corvane" / "modules" / fileName;
    std::error_code error;
    // A check that fails with an error counts as absent, so a folder that cannot be read falls
    // back to the path beside the executable.
    if (!std::filesystem::exists(beside, error) && std::filesystem::exists(installed, error)) {
        return installed.lexically_normal();
    }
    return beside;
}

}  // namespace corvane
