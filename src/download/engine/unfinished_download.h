#pragma once

#include <optional>
#include <string>
#include <vector>

#include "download/engine/control_record.h"

namespace corvane {

// An unfinished download found on disk: its control file's record, where that file is, and how
// much of the file is already written.
struct UnfinishedDownload {
    std::string controlPath;
    ControlRecord record;
    int64_t writtenBytes = 0;
};

// Every unfinished download in the .incomplete folder of downloadFolder (an internal path), by
// final path: each control file that this program wrote for a final file in that folder and
// whose partial is there. A control file whose partial is gone (a download that died after its
// file took the final name) is removed, and so are the temporaries of saves that a killed
// program left behind.
[[nodiscard]] std::vector<UnfinishedDownload> FindUnfinishedDownloads(
    const std::string& downloadFolder);

// The unfinished download whose control file is at controlPath, when it is one.
[[nodiscard]] std::optional<UnfinishedDownload> ReadUnfinishedDownload(
    const std::string& controlPath);

// Removes an unfinished download's partial and control file, for one that is not a task.
bool DiscardUnfinishedDownload(const UnfinishedDownload& download);

}  // namespace corvane
