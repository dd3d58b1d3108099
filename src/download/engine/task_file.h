#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// A task's destination file, created at its full size up front so that workers write their
// blocks at their offsets without ever growing it.
class TaskFile {
public:
    TaskFile() = default;
    ~TaskFile();
    TaskFile(const TaskFile&) = delete;
    TaskFile& operator=(const TaskFile&) = delete;

    // Creates (or replaces) the file at the internal path with size bytes. On failure nothing is
    // left at the path.
    [[nodiscard]] bool Create(std::string_view internalPath, int64_t size);
    // Writes all of data at offset; safe from several threads for disjoint ranges.
    [[nodiscard]] bool WriteAt(int64_t offset, const char* data, size_t length) const;
    void Close();

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int descriptor_ = -1;
#endif
};

}  // namespace corvane
