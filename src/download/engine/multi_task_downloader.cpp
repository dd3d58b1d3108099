#include "download/engine/multi_task_downloader.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include <curl/curl.h>

#include "download/engine/block_layout.h"
#include "download/engine/destination_path.h"
#include "download/engine/engine_task.h"
#include "download/engine/http_session.h"
#include "download/engine/partial_path.h"
#include "platform/paths.h"

namespace corvane {
namespace {

// Keeps the head of a reply and ends the transfer before its body.
class HeadProbe : public ReplySink {
public:
    bool OnHead(const ReplyHead& head) override {
        head_ = head;
        received_ = true;
        return false;
    }
    bool OnBody(const char*, size_t) override { return false; }
    bool KeepGoing() override { return true; }

    [[nodiscard]] const ReplyHead* Head() const { return received_ ? &head_ : nullptr; }

private:
    ReplyHead head_;
    bool received_ = false;
};

}  // namespace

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

MultiTaskDownloader::MultiTaskDownloader(EngineOptions options) : options_(std::move(options)) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

MultiTaskDownloader::~MultiTaskDownloader() {
    StopAllTasks();
    std::lock_guard guard(joinMutex_);
    for (const std::shared_ptr<EngineTask>& task : AllTasks()) {
        if (task->supervisor.joinable()) {
            task->supervisor.join();
        }
    }
    curl_global_cleanup();
}

int MultiTaskDownloader::CreateTask(const std::string& address, std::string& destination,
                                    int threadCount, ProgressCallback callback, bool start) {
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

    auto task = std::make_shared<EngineTask>();
    task->address = address;
    task->callback = std::move(callback);
    task->options = options_;
    task->etag = head->etag;
    task->totalSize = head->contentLength;
    task->blockCount = BlockCount(task->totalSize, BLOCK_SIZE);
    task->threadCount =
        static_cast<int>(std::min<int64_t>(std::max(threadCount, 1), task->blockCount));
    task->state = start ? EngineTaskState::Run : EngineTaskState::Pause;
    task->finalPath = destination;
    task->partialPath = PartialPathFor(destination);
    if (!task->file.Create(task->partialPath, task->totalSize)) {
        return -1;
    }

    std::lock_guard guard(tasksMutex_);
    task->number = static_cast<int>(tasks_.size()) + 1;
    try {
        task->supervisor = std::thread(TaskSupervisor, std::ref(*task));
    } catch (const std::system_error&) {
        task->file.Close();
        std::error_code ignored;
        std::filesystem::remove(NativePath(task->partialPath), ignored);
        return -1;
    }
    tasks_.push_back(task);
    return task->number;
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

// A finished supervisor thread is joined at the next creation, so a long run does not collect
// the threads of every task it ever made.
void MultiTaskDownloader::JoinEndedSupervisors() {
    std::lock_guard guard(joinMutex_);
    for (const auto& task : AllTasks()) {
        if (task->supervisorDone && task->supervisor.joinable()) {
            task->supervisor.join();
        }
    }
}

}  // namespace corvane
