#include <algorithm>
#include <chrono>

#include "download/engine/block_layout.h"
#include "download/engine/engine_task.h"
#include "download/engine/http_session.h"

namespace corvane {
namespace {

// Tries after the first request of a block (or of the whole file) before the task fails.
constexpr int kMaxRetries = 5;
constexpr std::chrono::milliseconds kFirstBackOff{100};

enum class FetchOutcome { BlockDone, WholeFileDone, Ended, Failed };

// Why a transfer stopped short of its end.
enum class Trouble { None, Transient, Fatal, Ended };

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
        if (!task_.etag.empty() && !head.etag.empty() && head.etag != task_.etag) {
            return Stop(Trouble::Fatal);  // the file changed on the server
        }
        if (IsTransientStatus(head.status)) {
            return Stop(Trouble::Transient);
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
        return Stop(Trouble::Fatal);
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
            return Stop(Trouble::Fatal);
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

private:
    bool Stop(Trouble trouble) {
        trouble_ = trouble;
        return false;
    }

    // A block reply must start exactly at the first byte asked for, belong to a file of the
    // known size and stay inside the block.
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
    // and fetches the whole file; the others leave.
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
            task_.downloaded = 0;  // every byte is fetched again through this one reply
            ownsWholeFile_ = true;
            position_ = 0;
            end_ = task_.totalSize;
        }
        replyOffset_ = 0;
        replyEnd_ = task_.totalSize;
        return true;
    }

    // Counts written bytes, reports progress under the lock and waits there while paused.
    bool CountWritten(int64_t written) {
        std::unique_lock guard(task_.lock);
        if (task_.wholeFile && !ownsWholeFile_) {
            return Stop(Trouble::Ended);
        }
        task_.downloaded += written;
        if (task_.callback) {
            // Only the final report may say "every byte": the file takes its final name between
            // the last write and that report.
            ProgressReportScope scope(task_);
            task_.callback(task_.number, 1, task_.totalSize,
                           std::min(task_.downloaded, task_.totalSize - 1));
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
    bool paused_ = false;
};

// Waits while the task is paused; false once it no longer runs.
bool WaitUntilRunning(EngineTask& task) {
    std::unique_lock guard(task.lock);
    task.changed.wait(guard, [&] { return task.state != EngineTaskState::Pause; });
    return task.state == EngineTaskState::Run;
}

// Sleeps before another try; false when the task stops meanwhile.
bool BackOff(EngineTask& task, int retry) {
    std::unique_lock guard(task.lock);
    task.changed.wait_for(guard, kFirstBackOff * (1 << (retry - 1)), [&] {
        return task.state == EngineTaskState::Stop || task.state == EngineTaskState::Failed;
    });
    return task.state == EngineTaskState::Run || task.state == EngineTaskState::Pause;
}

// Fetches block k, or the whole file once the server has shown that it ignores Range. A broken
// or short reply is asked for again from the first byte not yet written.
FetchOutcome FetchBlock(EngineTask& task, HttpSession& session, int64_t k) {
    const BlockSpan span = BlockSpanOf(k, task.blockCount, task.totalSize, BLOCK_SIZE);
    int64_t position = span.first;
    int64_t end = span.end;
    int64_t rangeLast = span.rangeLast;
    bool ownsWholeFile = false;
    int retries = 0;
    while (true) {
        if (!WaitUntilRunning(task)) {
            return FetchOutcome::Ended;
        }
        std::vector<std::string> lines = RequestHeaderLines();
        lines.push_back(RangeHeaderLine(position, rangeLast));
        ReplyWriter writer(task, position, end, ownsWholeFile);
        const TransferEnd transfer = session.Get(task.address, lines, true, writer);
        position = writer.Position();
        end = writer.End();
        if (writer.OwnsWholeFile() && !ownsWholeFile) {
            ownsWholeFile = true;
            rangeLast = task.totalSize - 1;
        }
        if (transfer == TransferEnd::Complete && position == end) {
            return ownsWholeFile ? FetchOutcome::WholeFileDone : FetchOutcome::BlockDone;
        }
        if (transfer == TransferEnd::Refused || writer.Problem() == Trouble::Fatal) {
            return FetchOutcome::Failed;
        }
        if (writer.Problem() == Trouble::Ended) {
            return FetchOutcome::Ended;
        }
        // Broken, short, or a transient status. A break while paused is the server tiring of an
        // idle connection, not a fault of the transfer, and costs no try.
        if (transfer == TransferEnd::Cancelled && writer.Problem() == Trouble::None) {
            return FetchOutcome::Ended;
        }
        if (!writer.WasPaused()) {
            if (++retries > kMaxRetries) {
                return FetchOutcome::Failed;
            }
            if (!BackOff(task, retries)) {
                return FetchOutcome::Ended;
            }
        }
    }
}

}  // namespace

void BlockWorker(EngineTask& task) {
    HttpSession session(task.options);
    while (true) {
        int64_t k = 0;
        {
            std::unique_lock guard(task.lock);
            const auto nothingLeft = [&] {
                return task.wholeFile || task.lastHandedOut >= task.blockCount;
            };
            // With every block handed out a worker ends even while paused, so that a task whose
            // last byte came just before a pause still reports finished.
            task.changed.wait(
                guard, [&] { return task.state != EngineTaskState::Pause || nothingLeft(); });
            if (task.state == EngineTaskState::Stop || task.state == EngineTaskState::Failed ||
                nothingLeft()) {
                break;
            }
            k = ++task.lastHandedOut;
        }
        const FetchOutcome outcome =
            session.Ready() ? FetchBlock(task, session, k) : FetchOutcome::Failed;
        if (outcome == FetchOutcome::Failed) {
            ChangeTaskState(task, EngineTaskState::Failed);
            break;
        }
        if (outcome == FetchOutcome::Ended) {
            break;
        }
        std::lock_guard guard(task.lock);
        if (outcome == FetchOutcome::WholeFileDone) {
            task.wholeFileDone = true;
        } else {
            ++task.blocksDone;
        }
    }
    std::lock_guard guard(task.lock);
    --task.running;
    task.changed.notify_all();
}

}  // namespace corvane
