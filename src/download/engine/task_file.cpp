/*
 * Wraps the partial file in a Windows handle or a POSIX descriptor, with the same operations on
 * both. OpenAt backs Create and Open: it makes the parent folders, opens the file (creating and
 * truncating it when fresh) and sets its length with Resize. When that fails, it closes the file
 * and removes one it just created. WriteAt writes at absolute offsets without using a shared file
 * position, and Sync flushes the data. MoveFileOver renames the finished file over its final path.
 */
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
    return OpenAt(internalPath, size, true);
}

bool TaskFile::Open(std::string_view internalPath, int64_t size) {
    return OpenAt(internalPath, size, false);
}

bool TaskFile::OpenAt(std::string_view internalPath, int64_t size, bool fresh) {
    // Closing first keeps a reopen on the same object from leaking the previous handle.
    Close();
    const std::filesystem::path path = NativePath(internalPath);
    std::error_code error;
    // Errors are ignored here; a folder that could not be made shows up as a failed open.
    std::filesystem::create_directories(path.parent_path(), error);
    // The share modes let other processes read, write, rename or delete the file while it is open.
    HANDLE handle =
        ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      fresh ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    handle_ = handle;
    if (!Resize(size)) {
        Close();
        if (fresh) {
            std::filesystem::remove(path, error);
        }
        return false;
    }
    return true;
}

bool TaskFile::Resize(int64_t size) const {
    LARGE_INTEGER end;
    end.QuadPart = size;
    // The length is set by moving the file pointer to size and ending the file there; WriteAt
    // passes its own offsets, so the moved pointer does not matter to it.
    return ::SetFilePointerEx(handle_, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(handle_);
}

bool TaskFile::Sync() const {
    return handle_ != nullptr && ::FlushFileBuffers(handle_);
}

bool TaskFile::WriteAt(int64_t offset, const char* data, size_t length) const {
    while (length > 0) {
        OVERLAPPED at{};
        // The 64-bit offset is split into two 32-bit halves: offset 0x100000010 gives Offset 0x10
        // and OffsetHigh 1.
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        // At most 1 GiB per call, because a DWORD count cannot hold lengths of 4 GiB and more.
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(length, 1u << 30));
        DWORD written = 0;
        // Zero bytes written counts as failure, so the loop cannot spin without progress.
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
    return OpenAt(internalPath, size, true);
}

bool TaskFile::Open(std::string_view internalPath, int64_t size) {
    return OpenAt(internalPath, size, false);
}

bool TaskFile::OpenAt(std::string_view internalPath, int64_t size, bool fresh) {
    Close();
    const std::filesystem::path path = NativePath(internalPath);
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    // Without fresh there is no O_CREAT, so Open fails when the file is missing.
    const int flags = O_RDWR | O_CLOEXEC | (fresh ? O_CREAT | O_TRUNC : 0);
    const int descriptor = ::open(path.c_str(), flags, 0644);
    if (descriptor < 0) {
        return false;
    }
    descriptor_ = descriptor;
    if (!Resize(size)) {
        Close();
        if (fresh) {
            std::filesystem::remove(path, error);
        }
        return false;
    }
    return true;
}

bool TaskFile::Resize(int64_t size) const {
    // ftruncate grows the file with zeros or cuts it to size.
    if (::ftruncate(descriptor_, size) != 0) {
        return false;
    }
#ifdef __linux__
    // Reserve the disk space now, so a full disk fails the task here and not halfway through.
    if (size > 0 && ::fallocate(descriptor_, 0, 0, size) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
        // Only a real fallocate failure ends here; on a file system without it (EOPNOTSUPP,
        // ENOSYS), the file keeps its length without reserved space.
        return false;
    }
#endif
    return true;
}

bool TaskFile::Sync() const {
    // fdatasync flushes the data and the metadata needed to read it back, such as the length.
    return descriptor_ >= 0 && ::fdatasync(descriptor_) == 0;
}

bool TaskFile::WriteAt(int64_t offset, const char* data, size_t length) const {
    while (length > 0) {
        const ssize_t written = ::pwrite(descriptor_, data, length, offset);
        // A write interrupted by a signal before writing anything is simply tried again.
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

bool MoveFileOver(std::string_view fromInternalPath, std::string_view targetInternalPath) {
    const std::filesystem::path from = NativePath(fromInternalPath);
    const std::filesystem::path target = NativePath(targetInternalPath);
#ifdef _WIN32
    // MOVEFILE_WRITE_THROUGH makes the call return only after the move is flushed to disk.
    return ::MoveFileExW(from.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    // rename replaces an existing target in one step when both are on the same file system.
    if (::rename(from.c_str(), target.c_str()) != 0) {
        return false;
    }
    // The new name is on the disk only once its folder is.
    const int folder = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The folder sync is best effort: the rename has already happened, so its failure still
    // returns true.
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return true;
#endif
}

}  // namespace corvane
