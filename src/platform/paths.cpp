/*
 * Converts between internal paths, which are texts with '\' separators, and native file system
 * paths, going through UTF-8 with GbkToUtf8 and Utf8ToGbk. It also finds the executable's folder
 * and tests whether a path exists.
 */
#include "platform/paths.h"

#include <system_error>

#include "platform/code_page.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace corvane {

std::filesystem::path NativePath(std::string_view internalPath) {
    std::string utf8 = GbkToUtf8(internalPath);
#ifdef _WIN32
    // On Windows '\' is already a separator, so only the text encoding changes.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
    for (char& c : utf8) {
        if (c == '\\') {
            c = '/';
        }
    }
    return std::filesystem::path(utf8);
#endif
}

std::string InternalPath(const std::filesystem::path& nativePath) {
    const std::u8string u8 = nativePath.u8string();
    std::string utf8(u8.begin(), u8.end());
    // '/' becomes '\' on every platform, so a Windows path written with '/' comes back with '\'.
    for (char& c : utf8) {
        if (c == '/') {
            c = '\\';
        }
    }
    return Utf8ToGbk(utf8);
}

std::string ProgramFolder() {
    std::error_code error;
#ifdef _WIN32
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, 32768);
    std::filesystem::path executable(std::wstring(buffer, length));
#else
    // When /proc/self/exe cannot be read, the current directory stands in as the executable's
    // folder.
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        executable = std::filesystem::current_path(error) / "corvane";
    }
#endif
    return InternalPath(executable.parent_path());
}

bool PathExists(std::string_view internalPath) {
    // The error_code overload makes a failed check read as "does not exist" instead of throwing.
    std::error_code error;
    return std::filesystem::exists(NativePath(internalPath), error);
}

}  // namespace corvane
