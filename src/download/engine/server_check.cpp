/*
 * For a task that still has blocks to fetch, asks the server for the file's reply head and decides
 * whether the bytes already written still belong to it. CheckServerFile retries transient replies
 * through WaitBeforeRetry and swaps a refused address once through RefreshAddress. It then either
 * keeps the saved layout, when size, ETag and Last-Modified all match and a pin exists, or calls
 * StartOver to reset the block map and resize the partial. Task fields are read and written under
 * task.lock, while the network call and the refresh callback run outside it.
 */
#include <algorithm>
#include <chrono>

#include "download/engine/block_layout.h"
#include "download/engine/engine_task.h"
#include "download/engine/http_session.h"
#include "download/engine/retry_policy.h"

namespace corvane {
namespace {

// A reopened file whose bytes cannot be kept: everything is fetched again, for the file the
// server has now.
bool StartOver(EngineTask& task, const ReplyHead& head) {
    {
        // Size, validators and progress are reset together under the lock, so no thread sees the
        // new size beside the old block map.
        std::lock_guard guard(task.lock);
        task.totalSize = head.contentLength;
        task.etag = head.etag;
        task.lastModified = head.lastModified;
        task.blockCount = BlockCount(task.totalSize, BLOCK_SIZE);
        // Never more threads than blocks: 8 requested threads for a 3-block file gives 3.
        task.threadCount =
            static_cast<int>(std::min<int64_t>(task.requestedThreads, task.blockCount));
        task.blockDone.assign(static_cast<size_t>(task.blockCount), 0);
        task.blocksDone = 0;
        // A new version makes the next SaveControl sync the partial before it records the emptied
        // map.
        ++task.blocksVersion;
        task.downloaded = 0;
        task.lastHandedOut = 0;
    }
    // Done after the lock is released because it touches the disk; failure fails the task as
    // LocalFile.
    if (!task.file.Resize(task.totalSize)) {
        FailTask(task, {TaskFailure::Kind::LocalFile, 0, 0});
        return false;
    }
    return true;
}

}  // namespace

std::string PinOf(const EngineTask& task) {
    if (!task.etag.empty() && !task.etag.starts_with("W/")) {
        return task.etag;  // only a strong ETag may pin a range
    }
    // Without a strong ETag, Last-Modified is the pin; an empty result means nothing can show the
    // server's file unchanged, and CheckServerFile then starts over.
    return task.lastModified;
}

bool RefreshAddress(EngineTask& task, const std::string& usedAddress) {
    // refreshMutex lets only one worker run the refresh; the others wait here and then, at the
    // next check, find the address already changed.
    std::lock_guard one(task.refreshMutex);
    {
        std::lock_guard guard(task.lock);
        if (task.address != usedAddress) {
            return true;  // another worker got a fresh one meanwhile
        }
        // The flag is set before the callback runs, so even an empty answer uses up the task's
        // single refresh.
        if (task.addressRefreshed || !task.refreshAddress) {
            return false;
        }
        task.addressRefreshed = true;
    }
    // Called with task.lock released, since the callback may take its time.
    std::string fresh = task.refreshAddress();
    if (fresh.empty()) {
        return false;
    }
    // recordChanged asks for the control file to be saved with the new address; notify_all wakes
    // threads waiting on changed.
    std::lock_guard guard(task.lock);
    task.address = std::move(fresh);
    task.recordChanged = true;
    task.changed.notify_all();
    return true;
}

bool CheckServerFile(EngineTask& task) {
    {
        std::lock_guard guard(task.lock);
        if (task.blocksDone == task.blockCount) {
            return true;  // nothing left to fetch: the bytes were checked as they came
        }
    }
    HttpSession session(task.options);
    // Counts transient failures only; a refreshed address loops again without adding to it.
    int retries = 0;
    while (true) {
        std::string address;
        {
            std::lock_guard guard(task.lock);
            // Checked on every pass, so a pause or stop during a back-off ends the check with
            // false.
            if (task.state != EngineTaskState::Run) {
                return false;
            }
            address = task.address;
        }
        HeadProbe probe;
        const TransferEnd transfer = session.Get(address, RequestHeaderLines(), true, probe);
        const ReplyHead* head = probe.Head();
        // A refused transfer is not retried.
        if (transfer == TransferEnd::Refused) {
            FailTask(task, {TaskFailure::Kind::Refused, 0, 0});
            return false;
        }
        // A refused-address status gets one refresh; when that gives nothing, the task fails with
        // that status.
        if (head != nullptr && IsRefusedAddressStatus(head->status)) {
            if (RefreshAddress(task, address)) {
                continue;
            }
            FailTask(task, {TaskFailure::Kind::HttpStatus, head->status, 0});
            return false;
        }
        if (head == nullptr || IsTransientStatus(head->status)) {
            const long status = head != nullptr ? head->status : 0;
            // The sixth transient failure fails the task: with the last HTTP status when there was
            // one, otherwise as ConnectionLost with 5 retries.
            if (++retries > MAX_RETRIES) {
                FailTask(task, status != 0 ? TaskFailure{TaskFailure::Kind::HttpStatus, status, 0}
                                           : TaskFailure{TaskFailure::Kind::ConnectionLost, 0,
                                                         MAX_RETRIES});
                return false;
            }
            if (!WaitBeforeRetry(task, retries, head != nullptr ? head->retryAfter : "")) {
                return false;
            }
            continue;
        }
        // Only a 200 with a positive length is accepted; a zero or unknown length cannot be laid
        // out in blocks.
        if (head->status != 200 || head->contentLength <= 0) {
            FailTask(task, {TaskFailure::Kind::HttpStatus, head->status, 0});
            return false;
        }
        // An encoded body would not be the file's raw bytes, so block offsets would be wrong.
        if (!head->contentEncoding.empty() && head->contentEncoding != "identity") {
            FailTask(task, {TaskFailure::Kind::BadReply, 0, 0});
            return false;
        }
        std::string pin;
        {
            std::lock_guard guard(task.lock);
            pin = PinOf(task);
        }
        // The pin comes from the task's stored values. A stored weak ETag with no Last-Modified
        // gives an empty pin, so the task starts over even when every field matches.
        const bool same = !pin.empty() && head->contentLength == task.totalSize &&
                          head->etag == task.etag && head->lastModified == task.lastModified;
        return same || StartOver(task, *head);
    }
}

}  // namespace corvane
