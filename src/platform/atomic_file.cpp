/*
 * Writes files by creating a uniquely named temporary beside the target, writing and syncing it,
 * then renaming it over the target. Temporaries are named "<target>.tmp<pid>-<count>", and
 * RemoveStaleTemporaries parses that name back to delete the ones whose process no longer exists.
 * MakePrivate and ReadWholeFile are small helpers for permissions and reading.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace corvane {
namespace {

constexpr std::string_view kTemporaryMark = ".tmp";

// write may take fewer bytes than asked, so it loops until all are written; an interrupted call is
// retried and any other error stops it.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// Always returns false so callers can return its result directly; the reason is "<step>: <system
// message>".
bool Fail(std::string* failure, std::string_view step, int error) {
    if (failure != nullptr) {
        *failure = std::string(step) + ": " + std::strerror(error);
    }
    return false;
}

// The process id in a temporary's name ("<target>.tmp<pid>-<count>"), 0 when it is not one.
pid_t TemporaryOwner(const std::string& name, const std::string& targetName) {
    const std::string prefix = targetName + std::string(kTemporaryMark);
    // For target "settings.ini", "settings.ini.tmp1234-7" gives owner 1234, while
    // "settings.ini.tmp-7" (dash at 0) and names holding other characters give 0.
    if (!name.starts_with(prefix)) {
        return 0;
    }
    const std::string rest = name.substr(prefix.size());
    const size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos ||
        rest.find_first_not_of("0123456789-") != std::string::npos) {
        return 0;
    }
    return static_cast<pid_t>(std::strtol(rest.substr(0, dash).c_str(), nullptr, 10));
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         FileAccess access, std::string* failure) {
    std::error_code error;
    const bool isPrivate = access == FileAccess::kPrivate;
    // The folder is created only when missing, and only a folder created here is narrowed to 0700.
    if (target.has_parent_path() && !std::filesystem::exists(target.parent_path(), error)) {
        std::filesystem::create_directories(target.parent_path(), error);
        if (error) {
            return Fail(failure, "cannot create the folder", error.value());
        }
        if (isPrivate) {
            ::chmod(target.parent_path().c_str(), 0700);
        }
    }
    // Several threads of one process may save the same file; each needs its own temporary.
    static std::atomic<unsigned> counter{0};
    // Target "a/b.ini" in process 42 with counter 3 gets temporary "a/b.ini.tmp42-3".
    std::filesystem::path temporary = target;
    temporary +=
        std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" + std::to_string(counter++);

    // A fresh file only: never one that is there already, never through a symbolic link.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    const mode_t mode = isPrivate ? 0600 : 0644;
    int fd = ::open(temporary.c_str(), flags, mode);
    // O_EXCL makes open fail with EEXIST if the name is taken, so a name that is already there is
    // removed and opened once more.
    if (fd < 0 && errno == EEXIST) {
        // Left by an earlier process that had the same id; unlink removes a link, not its target.
        ::unlink(temporary.c_str());
        fd = ::open(temporary.c_str(), flags, mode);
    }
    if (fd < 0) {
        return Fail(failure, "cannot create a file in " + target.parent_path().string(), errno);
    }
    int writeError = 0;
    // fsync runs before the rename so the new bytes reach the disk before the name points to them.
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
        writeError = errno;
    }
    // A failed close counts only when no earlier error was recorded, so the first error is the one
    // reported.
    if (::close(fd) != 0 && writeError == 0) {
        writeError = errno;
    }
    if (writeError != 0) {
        ::unlink(temporary.c_str());
        return Fail(failure, "cannot write " + temporary.string(), writeError);
    }
    // The temporary sits in the target's folder, so rename replaces the target in one step.
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.c_str());
        return Fail(failure, "cannot replace " + target.string(), renameError);
    }
    return true;
}

void RemoveStaleTemporaries(const std::filesystem::path& target) {
    std::error_code error;
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const std::string targetName = target.filename().string();
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const pid_t owner = TemporaryOwner(entry.path().filename().string(), targetName);
        // Names that are not temporaries of this target, and this process's own temporaries, are
        // left alone.
        if (owner <= 0 || owner == ::getpid()) {
            continue;
        }
        // Signal 0 only tests whether the process exists; a temporary is removed only when the
        // answer is "no such process", not, for example, on a permission error.
        if (::kill(owner, 0) != 0 && errno == ESRCH) {
            ::unlink(entry.path().c_str());
        }
    }
}

void MakePrivate(const std::filesystem::path& file) {
    if (file.has_parent_path()) {
        ::chmod(file.parent_path().c_str(), 0700);
    }
    ::chmod(file.c_str(), 0600);
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, bool* missing) {
    std::error_code error;
    // A file counts as missing only when exists answered without error; an error from exists is
    // reported as unreadable, not missing.
    const bool absent = !std::filesystem::exists(file, error) && !error;
    if (missing != nullptr) {
        *missing = absent;
    }
    if (absent) {
        return std::nullopt;
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        return std::nullopt;
    }
    std::ostringstream content;
    content << stream.rdbuf();
    // Only a hard read error (badbit) on the stream makes the read fail.
    if (stream.bad()) {
        return std::nullopt;
    }
    return std::move(content).str();
}

}  // namespace corvane
