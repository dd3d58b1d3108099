#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// The partial file of a task, at its full size from the start so that workers write their
// blocks at their offsets without ever growing it.
class TaskFile {
public:
    TaskFile() = default;
    ~TaskFile();
    TaskFile(const TaskFile&) = delete;
    TaskFile& operator=(const TaskFile&) = delete;

    // Creates (or replaces) the file at the internal path with size bytes, and its folder when
    // missing. On failure nothing is left at the path.
    [[nodiscard]] bool Create(std::string_view internalPath, int64_t size);
    // Opens an existing file without changing its bytes and gives it size bytes.
    [[nodiscard]] bool Open(std::string_view internalPath, int64_t size);
    // Gives the open file size bytes, zeros from its old end on.
    [[nodiscard]] bool Resize(int64_t size) const;
    // Puts the written bytes on the disk.
    [[nodiscard]] bool Sync() const;
    // Writes all of data at offset; safe from several threads for disjoint ranges.
    [[nodiscard]] bool WriteAt(int64_t offset, const char* data, size_t length) const;
    void Close();

private:
    [[nodiscard]] bool OpenAt(std::string_view internalPath, int64_t size, bool fresh);

#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int descriptor_ = -1;
#endif
};

// Renames a whole file over target, which it replaces in one step when it exists, and makes the
// rename itself durable.
[[nodiscard]] bool MoveFileOver(std::string_view fromInternalPath,
                                std::string_view targetInternalPath);

}  // namespace corvane
