/*
 * Writes a task's control record in two phases. First a snapshot is taken under task.lock, with
 * the saved state and version noted. Then, under controlMutex, the partial gets a data sync when
 * the block map has changed since the last sync, and the control file is replaced atomically.
 */
#include "download/engine/engine_task.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace corvane {

void SaveControl(EngineTask& task) {
    ControlRecord record;
    int64_t version;
    {
        std::lock_guard guard(task.lock);
        record.finalPath = task.finalPath;
        record.shownName = task.shownName;
        record.address = task.address;
        record.notes = task.notes;
        record.totalSize = task.totalSize;
        record.etag = task.etag;
        record.lastModified = task.lastModified;
        record.state = RecordedState(task);
        task.keptState = record.state;
        record.failure = task.failure;
        // One character per block, '1' done and '0' not: blockDone {1,0,1} gives "101".
        record.blockMap.assign(task.blockDone.size(), '0');
        for (size_t i = 0; i < task.blockDone.size(); ++i) {
            if (task.blockDone[i]) {
                record.blockMap[i] = '1';
            }
        }
        version = task.blocksVersion;
        task.savedState = record.state;
        task.savedVersion = version;
        task.recordChanged = false;
    }
    std::lock_guard control(task.controlMutex);
    // Once controlGone is set, no later save recreates the control file.
    if (task.controlGone) {
        return;
    }
    // The blocks the record claims must be on the disk before it says so.
    if (version != task.syncedVersion) {
        // When the sync fails, no record is written, so it never claims blocks that may not be on
        // disk.
        if (!task.file.Sync()) {
            return;
        }
        task.syncedVersion = version;
    }
    (void)WriteFileAtomically(NativePath(task.controlPath), FormatControlRecord(record));
}

}  // namespace corvane
