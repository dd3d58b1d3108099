#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "download/engine/task_failure.h"

namespace corvane {

// The last state of an unfinished download as its control file keeps it. A stop (the program
// ending, the engine going away) keeps the state the task had before it.
enum class UnfinishedState { Running, Paused, Failed };

// What the control file beside a partial holds: enough to find the final file, show the row
// again, check that the server still has the same file and fetch only what is missing.
struct ControlRecord {
    std::string finalPath;
    std::string shownName;
    std::string address;
    std::map<std::string, std::string> notes;
    int64_t totalSize = 0;
    std::string etag;          // of the first reply; empty when the server sent none
    std::string lastModified;  // likewise
    UnfinishedState state = UnfinishedState::Running;
    TaskFailure failure;
    // One character per block, "1" once every byte of it is written (and on the disk), else "0".
    std::string blockMap;
};

// The control file's text: a first line naming the format, then one "key=value" line per field,
// every byte of a value below 0x21, "%" and "=" written as %XX, so that any path, name or note
// (GB18030 bytes included) comes back as it was.
[[nodiscard]] std::string FormatControlRecord(const ControlRecord& record);

// The record of a control file's text; nullopt for anything this program did not write: another
// format, a missing final path, a size of 0 or below, a block map of the wrong length.
[[nodiscard]] std::optional<ControlRecord> ParseControlRecord(std::string_view text);

// Bytes of the file that the block map says are written.
[[nodiscard]] int64_t WrittenBytesOf(const ControlRecord& record, int64_t blockSize);

}  // namespace corvane
