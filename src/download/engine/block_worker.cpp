#include <algorithm>

#include "download/engine/block_layout.h"
#include "download/engine/engine_task.h"
#include "download/engine/http_session.h"
#include "download/engine/retry_policy.h"
#include "download/engine/session_pool.h"

namespace corvane {
namespace {

enum class FetchOutcome { BlockDone, WholeFileDone, Ended, Failed };

// Why a transfer stopped short of its end.
enum class Trouble { None, Transient, Fatal, AddressRefused, Ended };

bool IsIdentityEncoding(const std::string& encoding) {
    return encoding.empty() || encoding == "identity";
}

// Writes one reply into the file: the bytes of [position, end) that the reply carries. A reply
// is checked before any of its bytes is written.
class ReplyWriter : public ReplySink {
public:
    ReplyWriter(EngineTask& task, int64_t position, int64_t end, bool ownsWholeFile)
        : task_(task), position_(position), end_(end), ownsWholeFile_(ownsWholeFile) {}

    bool OnHead(const ReplyHead& head) override {
        status_ = head.status;
        if ((!task_.etag.empty() && !head.etag.empty() && head.etag != task_.etag) ||
            (!task_.lastModified.empty() && !head.lastModified.empty() &&
             head.lastModified != task_.lastModified)) {
            return Stop(Trouble::Fatal, TaskFailure::Kind::FileChanged);
        }
        if (IsTransientStatus(head.status)) {
            retryAfter_ = head.retryAfter;
            return Stop(Trouble::Transient);
        }
        if (IsRefusedAddressStatus(head.status)) {
            return Stop(Trouble::AddressRefused, TaskFailure::Kind::HttpStatus);
        }
        if ((head.status == 200 || head.status == 206) &&
            !IsIdentityEncoding(head.contentEncoding)) {
            return Stop(Trouble::Fatal);  // encoded bytes are not the file's bytes
        }
        if (head.status == 206) {
            return AcceptPartial(head);
        }
        if (head.status == 200) {
            return AcceptWhole(head);
        }
        return Stop(Trouble::Fatal, TaskFailure::Kind::HttpStatus);
    }

    bool OnBody(const char* data, size_t length) override {
        // The reply's bytes are [replyOffset_, replyOffset_ + length) of the file; those below
        // position_ are already written (a whole-file reply after a break starts at 0 again).
        const int64_t pieceEnd = replyOffset_ + static_cast<int64_t>(length);
        if (pieceEnd > replyEnd_) {
            return Stop(Trouble::Fatal);  // more bytes than the reply announced
        }
        const int64_t from = std::max(replyOffset_, position_);
        const int64_t to = std::min(pieceEnd, end_);
        replyOffset_ = pieceEnd;
        if (to <= from) {
            return true;
        }
        if (!task_.file.WriteAt(from, data + (from - (pieceEnd - static_cast<int64_t>(length))),
                                static_cast<size_t>(to - from))) {
            return Stop(Trouble::Fatal, TaskFailure::Kind::LocalFile);
        }
        position_ = to;
        return CountWritten(to - from);
    }

    bool KeepGoing() override {
        const EngineTaskState state = task_.state;
        return (state == EngineTaskState::Run || state == EngineTaskState::Pause) &&
               !(task_.wholeFile && !ownsWholeFile_);
    }

    int64_t Position() const { return position_; }
    bool OwnsWholeFile() const { return ownsWholeFile_; }
    int64_t End() const { return end_; }
    Trouble Problem() const { return trouble_; }
    bool WasPaused() const { return paused_; }
    long Status() const { return status_; }
    const std::string& RetryAfter() const { return retryAfter_; }
    TaskFailure Failure() const {
        return {failureKind_, failureKind_ == TaskFailure::Kind::HttpStatus ? status_ : 0, 0};
    }

private:
    bool Stop(Trouble trouble, TaskFailure::Kind kind = TaskFailure::Kind::BadReply) {
        trouble_ = trouble;
        failureKind_ = kind;
        return false;
    }

    // A block reply must start exactly at the first byte asked for, belong to a file of the
    // known size and stay inside the block. It may end before the block does.
    bool AcceptPartial(const ReplyHead& head) {
        const auto& range = head.contentRange;
        if (!range || range->first != position_ || range->total != task_.totalSize ||
            range->last >= end_) {
            return Stop(Trouble::Fatal);
        }
        if (head.contentLength >= 0 && head.contentLength != range->last - range->first + 1) {
            return Stop(Trouble::Fatal);
        }
        replyOffset_ = range->first;
        replyEnd_ = range->last + 1;
        return true;
    }

    // A 200 to a Range request carries the whole file from its first byte. One worker takes it
    // and fetches the whole file again; the others leave.
    bool AcceptWhole(const ReplyHead& head) {
        if (head.contentLength >= 0 && head.contentLength != task_.totalSize) {
            return Stop(Trouble::Fatal);
        }
        if (!ownsWholeFile_) {
            std::lock_guard guard(task_.lock);
            if (task_.wholeFile) {
                return Stop(Trouble::Ended);
            }
            task_.wholeFile = true;
            // Every byte comes again through this one reply, and a block counts as written only
            // once it has passed.
            task_.downloaded = 0;
            task_.blockDone.assign(task_.blockDone.size(), 0);
            task_.blocksDone = 0;
            ++task_.blocksVersion;
            ownsWholeFile_ = true;
            position_ = 0;
            end_ = task_.totalSize;
        }
        replyOffset_ = 0;
        replyEnd_ = task_.totalSize;
        return true;
    }

    // Counts written bytes, reports progress under the lock and waits there while paused, unless
    // the bytes asked for are all written: then the transfer ends whatever the pause.
    bool CountWritten(int64_t written) {
        std::unique_lock guard(task_.lock);
        if (task_.wholeFile && !ownsWholeFile_) {
            return Stop(Trouble::Ended);
        }
        task_.downloaded += written;
        if (ownsWholeFile_) {
            const int64_t passed =
                position_ == task_.totalSize ? task_.blockCount : position_ / BLOCK_SIZE;
            for (int64_t k = 1; k <= passed; ++k) {
                MarkBlockDone(task_, k);
            }
        }
        if (task_.callback) {
            // Only the final report may say "every byte": the file takes its final name between
            // the last write and that report.
            ProgressReportScope scope(task_);
            task_.callback(task_.number, 1, task_.totalSize,
                           std::min(task_.downloaded, task_.totalSize - 1));
        }
        if (position_ == end_) {
            return task_.state == EngineTaskState::Stop || task_.state == EngineTaskState::Failed
                       ? Stop(Trouble::Ended)
                       : true;
        }
        if (task_.state == EngineTaskState::Pause) {
            paused_ = true;
            task_.changed.wait(guard, [&] { return task_.state != EngineTaskState::Pause; });
        }
        return task_.state == EngineTaskState::Run ? true : Stop(Trouble::Ended);
    }

    EngineTask& task_;
    int64_t position_;  // next byte to write
    int64_t end_;
    bool ownsWholeFile_;
    int64_t replyOffset_ = 0;  // file offset of the reply's next byte
    int64_t replyEnd_ = 0;
    Trouble trouble_ = Trouble::None;
    TaskFailure::Kind failureKind_ = TaskFailure::Kind::None;
    long status_ = 0;
    std::string retryAfter_;
    bool paused_ = false;
};

// Waits while the task is paused; false once it no longer runs.
bool WaitUntilRunning(EngineTask& task) {
    std::unique_lock guard(task.lock);
    task.changed.wait(guard, [&] { return task.state != EngineTaskState::Pause; });
    return task.state == EngineTaskState::Run;
}

// Fetches block k, or the whole file once the server has shown that it ignores Range. A broken
// reply is asked for again from the first byte not yet written.
FetchOutcome FetchBlock(EngineTask& task, HttpSession& session, int64_t k) {
    const BlockSpan span = BlockSpanOf(k, task.blockCount, task.totalSize, BLOCK_SIZE);
    int64_t position = span.first;
    int64_t end = span.end;
    int64_t rangeLast = span.rangeLast;
    bool ownsWholeFile = false;
    int retries = 0;
    const std::string pin = task.pinRanges ? PinOf(task) : std::string();
    while (true) {
        if (!WaitUntilRunning(task)) {
            return FetchOutcome::Ended;
        }
        std::string address;
        {
            std::lock_guard guard(task.lock);
            address = task.address;
        }
        std::vector<std::string> lines = RequestHeaderLines();
        lines.push_back(RangeHeaderLine(position, rangeLast));
        if (!pin.empty()) {
            lines.push_back("If-Range: " + pin);
        }
        const int64_t before = position;
        ReplyWriter writer(task, position, end, ownsWholeFile);
        const TransferEnd transfer = session.Get(address, lines, true, writer);
        position = writer.Position();
        end = writer.End();
        if (writer.OwnsWholeFile() && !ownsWholeFile) {
            ownsWholeFile = true;
            rangeLast = task.totalSize - 1;
        }
        if (transfer == TransferEnd::Complete && position == end) {
            return ownsWholeFile ? FetchOutcome::WholeFileDone : FetchOutcome::BlockDone;
        }
        if (transfer == TransferEnd::Refused) {
            FailTask(task, {TaskFailure::Kind::Refused, 0, 0});
            return FetchOutcome::Failed;
        }
        if (writer.Problem() == Trouble::AddressRefused) {
            if (RefreshAddress(task, address)) {
                continue;
            }
            FailTask(task, writer.Failure());
            return FetchOutcome::Failed;
        }
        if (writer.Problem() == Trouble::Fatal) {
            FailTask(task, writer.Failure());
            return FetchOutcome::Failed;
        }
        if (writer.Problem() == Trouble::Ended) {
            return FetchOutcome::Ended;
        }
        if (transfer == TransferEnd::Cancelled && writer.Problem() == Trouble::None) {
            return FetchOutcome::Ended;
        }
        // A reply that ended as its framing said but short of the block (a server may send less
        // than a range asks) brought bytes: the rest is asked for at once.
        if (transfer == TransferEnd::Complete && writer.Problem() == Trouble::None &&
            position > before) {
            continue;
        }
        // Broken, empty, or a transient status. A break while paused is the server tiring of an
        // idle connection, not a fault of the transfer, and costs no try.
        if (writer.WasPaused()) {
            continue;
        }
        if (++retries > MAX_RETRIES) {
            FailTask(task, writer.Status() != 0 && writer.Problem() == Trouble::Transient
                               ? TaskFailure{TaskFailure::Kind::HttpStatus, writer.Status(), 0}
                               : TaskFailure{TaskFailure::Kind::ConnectionLost, 0, MAX_RETRIES});
            return FetchOutcome::Failed;
        }
        if (!WaitBeforeRetry(task, retries, writer.RetryAfter())) {
            return FetchOutcome::Ended;
        }
    }
}

// The next block not yet written, or 0 when none is left to hand out; under the task's lock.
int64_t NextMissingBlock(EngineTask& task) {
    if (task.wholeFile) {
        return 0;
    }
    while (task.lastHandedOut < task.blockCount && task.blockDone[task.lastHandedOut]) {
        ++task.lastHandedOut;
    }
    return task.lastHandedOut < task.blockCount ? task.lastHandedOut + 1 : 0;
}

}  // namespace

void BlockWorker(EngineTask& task) {
    std::string firstAddress;
    {
        std::lock_guard guard(task.lock);
        firstAddress = task.address;
    }
    // Given back to the engine's pool at the end, so the next song can use its connection.
    SessionLease lease(task.sessions, task.options, firstAddress);
    HttpSession& session = lease.Session();
    while (true) {
        int64_t k = 0;
        {
            std::unique_lock guard(task.lock);
            // With every block handed out a worker ends even while paused, so that a task whose
            // last byte came just before a pause still reports finished.
            task.changed.wait(guard, [&] {
                return task.state != EngineTaskState::Pause || NextMissingBlock(task) == 0;
            });
            k = NextMissingBlock(task);
            if (task.state == EngineTaskState::Stop || task.state == EngineTaskState::Failed ||
                k == 0) {
                break;
            }
            task.lastHandedOut = k;
        }
        const FetchOutcome outcome =
            session.Ready() ? FetchBlock(task, session, k) : FetchOutcome::Failed;
        if (outcome == FetchOutcome::Failed) {
            FailTask(task, {TaskFailure::Kind::LocalFile, 0, 0});  // kept when already failed
            break;
        }
        if (outcome == FetchOutcome::Ended) {
            break;
        }
        std::lock_guard guard(task.lock);
        if (outcome == FetchOutcome::WholeFileDone) {
            task.wholeFileDone = true;
            for (int64_t block = 1; block <= task.blockCount; ++block) {
                MarkBlockDone(task, block);
            }
        } else {
            MarkBlockDone(task, k);
        }
    }
    std::lock_guard guard(task.lock);
    --task.running;
    task.changed.notify_all();
}

}  // namespace corvane
