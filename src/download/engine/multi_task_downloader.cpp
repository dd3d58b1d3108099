#include "download/engine/multi_task_downloader.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "download/engine/block_layout.h"
#include "download/engine/destination_path.h"
#include "download/engine/engine_task.h"
#include "download/engine/http_session.h"
#include "download/engine/partial_path.h"
#include "download/engine/session_pool.h"
#include "platform/paths.h"

namespace corvane {

std::string FileNameFromUrl(std::string_view address, const EngineOptions& options) {
    HttpSession session(options);
    HeadProbe probe;
    const auto sinceStart = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    const std::vector<std::string> lines = {"User-Agent: 我的下载" +
                                            std::to_string(sinceStart.count())};
    (void)session.Get(std::string(address), lines, false, probe);
    const ReplyHead* head = probe.Head();
    if (head != nullptr && !head->contentLocation.empty()) {
        return FileNameFromText(head->contentLocation);
    }
    return FileNameFromText(address);
}

// libcurl is loaded and initialised by the first session a task opens, not here: a program
// that downloads nothing never loads it.
MultiTaskDownloader::MultiTaskDownloader(EngineOptions options)
    : options_(std::move(options)), sessions_(std::make_shared<SessionPool>()) {}

MultiTaskDownloader::~MultiTaskDownloader() {
    StopAllTasks();
    std::lock_guard guard(joinMutex_);
    for (const std::shared_ptr<EngineTask>& task : AllTasks()) {
        if (task->supervisor.joinable()) {
            task->supervisor.join();
        }
    }
    sessions_->Clear();  // the connections the last workers gave back
}

namespace {

// A task's fields from its setup; the file's facts come from the caller.
std::shared_ptr<EngineTask> NewTask(const EngineOptions& options,
                                    const std::shared_ptr<SessionPool>& sessions, TaskSetup& setup,
                                    const std::string& finalPath, int threadCount) {
    auto task = std::make_shared<EngineTask>();
    task->callback = std::move(setup.callback);
    task->options = options;
    task->sessions = sessions;
    task->finalPath = finalPath;
    task->partialPath = PartialPathFor(finalPath);
    task->controlPath = ControlPathFor(finalPath);
    task->shownName = std::move(setup.shownName);
    task->notes = std::move(setup.notes);
    task->refreshAddress = std::move(setup.refreshAddress);
    task->beforeMove = std::move(setup.beforeMove);
    task->requestedThreads = std::max(threadCount, 1);
    task->state = setup.start ? EngineTaskState::Run : EngineTaskState::Pause;
    return task;
}

void SetFileFacts(EngineTask& task, int64_t totalSize) {
    task.totalSize = totalSize;
    task.blockCount = BlockCount(totalSize, BLOCK_SIZE);
    task.threadCount = static_cast<int>(std::min<int64_t>(task.requestedThreads, task.blockCount));
    task.blockDone.assign(static_cast<size_t>(task.blockCount), 0);
}

}  // namespace

int MultiTaskDownloader::CreateTask(const std::string& address, std::string& destination,
                                    int threadCount, ProgressCallback callback, bool start) {
    TaskSetup setup;
    setup.callback = std::move(callback);
    setup.start = start;
    return CreateTask(address, destination, threadCount, std::move(setup));
}

int MultiTaskDownloader::CreateTask(const std::string& address, std::string& destination,
                                    int threadCount, TaskSetup setup) {
    JoinEndedSupervisors();
    if (!PathHasExtension(destination)) {
        const auto joined = JoinFolderAndName(destination, FileNameFromUrl(address, options_));
        if (!joined) {
            return -1;
        }
        destination = *joined;
    }

    // The size request must come back 200 with a length: an error page is never the file.
    HeadProbe probe;
    {
        HttpSession session(options_);
        (void)session.Get(address, RequestHeaderLines(), true, probe);
    }
    const ReplyHead* head = probe.Head();
    if (head == nullptr || head->status != 200 || head->contentLength <= 0) {
        return -1;
    }

    auto task = NewTask(options_, sessions_, setup, destination, threadCount);
    task->address = address;
    task->etag = head->etag;
    task->lastModified = head->lastModified;
    SetFileFacts(*task, head->contentLength);
    if (HasLiveTaskFor(destination) || !task->file.Create(task->partialPath, task->totalSize)) {
        return -1;
    }
    return StartTask(task);
}

int MultiTaskDownloader::ReopenTask(const UnfinishedDownload& download, int threadCount,
                                    TaskSetup setup) {
    JoinEndedSupervisors();
    const ControlRecord& record = download.record;
    if (setup.shownName.empty()) {
        setup.shownName = record.shownName;
    }
    if (setup.notes.empty()) {
        setup.notes = record.notes;
    }
    auto task = NewTask(options_, sessions_, setup, record.finalPath, threadCount);
    task->address = record.address;
    task->etag = record.etag;
    task->lastModified = record.lastModified;
    task->pinRanges = true;
    task->checkServerFile = true;
    if (record.state == UnfinishedState::Failed && !setup.start) {
        task->failedUntilRun = true;
        task->failure = record.failure;
    }
    SetFileFacts(*task, record.totalSize);
    for (int64_t k = 1; k <= task->blockCount; ++k) {
        if (static_cast<size_t>(k) <= record.blockMap.size() && record.blockMap[k - 1] == '1') {
            MarkBlockDone(*task, k);
        }
    }
    task->downloaded = WrittenBytesOf(record, BLOCK_SIZE);
    if (HasLiveTaskFor(record.finalPath) || !task->file.Open(task->partialPath, task->totalSize)) {
        return -1;
    }
    return StartTask(task);
}

bool MultiTaskDownloader::HasLiveTaskFor(const std::string& finalPath) const {
    std::lock_guard guard(tasksMutex_);
    return std::any_of(tasks_.begin(), tasks_.end(), [&](const auto& task) {
        return !task->supervisorDone && task->finalPath == finalPath;
    });
}

int MultiTaskDownloader::StartTask(const std::shared_ptr<EngineTask>& task) {
    // The blocks a new task starts with are on the disk already (none, or those its record
    // claimed), so this first save needs no flush of the partial: reopening many downloads at
    // start-up stays quick.
    task->syncedVersion = task->blocksVersion;
    SaveControl(*task);  // from here on the download can be found again, whatever happens
    // Each supervisor that ends joins those that ended before it, so that a long list of
    // downloads, created well ahead of their ends, does not keep a thread (and its stack) per
    // finished download until the next creation.
    task->afterEnd = [this] { JoinEndedSupervisors(true); };
    std::lock_guard guard(tasksMutex_);
    task->number = static_cast<int>(tasks_.size()) + 1;
    sessions_->TaskBegins();  // ended by the supervisor
    try {
        task->supervisor = std::thread(TaskSupervisor, std::ref(*task));
    } catch (const std::system_error&) {
        sessions_->TaskEnds();
        task->file.Close();
        std::error_code ignored;
        std::filesystem::remove(NativePath(task->partialPath), ignored);
        std::filesystem::remove(NativePath(task->controlPath), ignored);
        return -1;
    }
    tasks_.push_back(task);
    return task->number;
}

std::optional<UnfinishedDownload> MultiTaskDownloader::UnfinishedDownloadOf(int taskNumber) const {
    const auto task = FindTask(taskNumber);
    if (!task || !task->supervisorDone) {
        return std::nullopt;
    }
    return ReadUnfinishedDownload(task->controlPath);
}

void MultiTaskDownloader::DiscardTask(int taskNumber) {
    const auto task = FindTask(taskNumber);
    if (!task) {
        return;
    }
    ChangeTaskState(*task, EngineTaskState::Stop);
    std::lock_guard control(task->controlMutex);
    if (task->controlGone) {
        return;  // finished, or discarded before
    }
    task->controlGone = true;
    std::error_code ignored;
    std::filesystem::remove(NativePath(task->partialPath), ignored);
    std::filesystem::remove(NativePath(task->controlPath), ignored);
}

void MultiTaskDownloader::SetTaskNote(int taskNumber, const std::string& key,
                                      const std::string& value) {
    const auto task = FindTask(taskNumber);
    if (!task) {
        return;
    }
    bool ended;
    {
        std::lock_guard guard(task->lock);
        task->notes[key] = value;
        task->recordChanged = true;
        task->changed.notify_all();
        ended = task->ended;
    }
    if (ended) {
        SaveControl(*task);
    }
}

TaskFailure MultiTaskDownloader::GetTaskFailure(int taskNumber) const {
    const auto task = FindTask(taskNumber);
    if (!task) {
        return {};
    }
    std::lock_guard guard(task->lock);
    const bool failed = task->state == EngineTaskState::Failed ||
                        (task->state == EngineTaskState::Pause && task->failedUntilRun);
    return failed ? task->failure : TaskFailure{};
}

void MultiTaskDownloader::PauseTask(int taskNumber) {
    if (auto task = FindTask(taskNumber)) {
        ChangeTaskState(*task, EngineTaskState::Pause);
    }
}

void MultiTaskDownloader::PauseAllTasks() {
    for (const auto& task : AllTasks()) {
        ChangeTaskState(*task, EngineTaskState::Pause);
    }
}

void MultiTaskDownloader::StopTask(int taskNumber) {
    if (auto task = FindTask(taskNumber)) {
        ChangeTaskState(*task, EngineTaskState::Stop);
    }
}

void MultiTaskDownloader::StopAllTasks() {
    for (const auto& task : AllTasks()) {
        ChangeTaskState(*task, EngineTaskState::Stop);
    }
    sessions_->Clear();
}

void MultiTaskDownloader::ResumeTask(int taskNumber) {
    if (auto task = FindTask(taskNumber)) {
        ChangeTaskState(*task, EngineTaskState::Run);
    }
}

void MultiTaskDownloader::ResumeAllTasks() {
    for (const auto& task : AllTasks()) {
        ChangeTaskState(*task, EngineTaskState::Run);
    }
}

EngineTaskState MultiTaskDownloader::GetTaskState(int taskNumber) const {
    const auto task = FindTask(taskNumber);
    return task ? task->state.load() : EngineTaskState::Failed;
}

std::shared_ptr<EngineTask> MultiTaskDownloader::FindTask(int taskNumber) const {
    std::lock_guard guard(tasksMutex_);
    if (taskNumber < 1 || taskNumber > static_cast<int>(tasks_.size())) {
        return nullptr;
    }
    return tasks_[taskNumber - 1];
}

std::vector<std::shared_ptr<EngineTask>> MultiTaskDownloader::AllTasks() const {
    std::lock_guard guard(tasksMutex_);
    return tasks_;
}

// A finished supervisor thread is joined at the next creation and by the next supervisor that
// ends, so a long run does not collect the threads of every task it ever made. A supervisor
// only tries: when another thread is joining (another supervisor, or the destructor), it leaves
// the work to that one, and it never joins itself.
void MultiTaskDownloader::JoinEndedSupervisors(bool fromSupervisor) {
    std::unique_lock guard(joinMutex_, std::defer_lock);
    if (fromSupervisor) {
        if (!guard.try_lock()) {
            return;
        }
    } else {
        guard.lock();
    }
    const std::thread::id self = std::this_thread::get_id();
    for (const auto& task : AllTasks()) {
        if (task->supervisorDone && task->supervisor.joinable() &&
            task->supervisor.get_id() != self) {
            task->supervisor.join();
        }
    }
}

}  // namespace corvane
