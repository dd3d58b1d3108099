#include "download/engine/task_file.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "platform/paths.h"

namespace corvane {

TaskFile::~TaskFile() {
    Close();
}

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

}  // namespace corvane
