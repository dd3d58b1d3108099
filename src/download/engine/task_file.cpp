#include "download/engine/task_file.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "platform/paths.h"

namespace corvane {

TaskFile::~TaskFile() {
    Close();
}

#ifdef _WIN32

bool TaskFile::Create(std::string_view internalPath, int64_t size) {
    Close();
    const std::filesystem::path path = NativePath(internalPath);
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    LARGE_INTEGER end;
    end.QuadPart = size;
    if (!::SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle)) {
        ::CloseHandle(handle);
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return false;
    }
    handle_ = handle;
    return true;
}

bool TaskFile::WriteAt(int64_t offset, const char* data, size_t length) const {
    while (length > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(length, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handle_, data, piece, &written, &at) || written == 0) {
            return false;
        }
        data += written;
        length -= written;
        offset += written;
    }
    return true;
}

void TaskFile::Close() {
    if (handle_ != nullptr) {
        ::CloseHandle(handle_);
        handle_ = nullptr;
    }
}

#else

bool TaskFile::Create(std::string_view internalPath, int64_t size) {
    Close();
    const std::filesystem::path path = NativePath(internalPath);
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        return false;
    }
    bool sized = ::ftruncate(descriptor, size) == 0;
#ifdef __linux__
    // Reserve the disk space now, so a full disk fails the task here and not halfway through.
    if (sized && ::fallocate(descriptor, 0, 0, size) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
        sized = false;
    }
#endif
    if (!sized) {
        ::close(descriptor);
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return false;
    }
    descriptor_ = descriptor;
    return true;
}

bool TaskFile::WriteAt(int64_t offset, const char* data, size_t length) const {
    while (length > 0) {
        const ssize_t written = ::pwrite(descriptor_, data, length, offset);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        length -= static_cast<size_t>(written);
        offset += written;
    }
    return true;
}

void TaskFile::Close() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

#endif

}  // namespace corvane
