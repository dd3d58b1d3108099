// Downloads a list of addresses the way the download list does: tasks are created on a small
// pool of worker threads, their rows are made on one "UI" thread with the start decision, and
// that thread runs the queue when tasks end and on its one-second tick, as the window does.
// Usage: queue_batch_bench <address list> <output folder> <simultaneous> <connections>
// Exits 0 once every download has finished. Prints the resident memory in KiB after the first
// fifth of the list and at the end, for the memory check of long batches: the first fifth warms
// the allocator's per-thread arenas up, what grows after it would grow with the list.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/main_lists.h"
#include "download/download_queue.h"
#include "download/download_task_table.h"
#include "download/engine/multi_task_downloader.h"
#include "platform/paths.h"

namespace {

using corvane::DownloadQueue;
using corvane::DownloadTaskTable;
using corvane::MultiTaskDownloader;

long ResidentKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return 0;
}

// What reaches the UI thread: a created task (number, name; -1 when creation failed), or the
// news that tasks ended.
struct UiEvent {
    int taskNumber = 0;
    std::string name;
    bool ended = false;
};

class UiThreadQueue {
public:
    void Post(UiEvent event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
        ready_.notify_one();
    }
    // The events posted so far, waiting at most until the deadline for the first.
    std::deque<UiEvent> Take(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        ready_.wait_until(lock, deadline, [&] { return !events_.empty(); });
        return std::exchange(events_, {});
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<UiEvent> events_;
};

struct EngineControl : corvane::TaskControl {
    explicit EngineControl(MultiTaskDownloader& engine) : engine(engine) {}
    void ResumeTask(int n) override { engine.ResumeTask(n); }
    void PauseTask(int n) override { engine.PauseTask(n); }
    void RestartTask(int n) override { engine.StopTask(n); }
    void DiscardTask(int n) override { engine.StopTask(n); }
    MultiTaskDownloader& engine;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: %s <address list> <output folder> <simultaneous> <connections>\n",
                     argv[0]);
        return 2;
    }
    std::vector<std::string> addresses;
    {
        std::ifstream list(argv[1]);
        for (std::string line; std::getline(list, line);) {
            if (!line.empty()) {
                addresses.push_back(line);
            }
        }
    }
    const std::string folder = corvane::InternalPath(argv[2]);
    const int simultaneous = std::atoi(argv[3]);
    const int connections = std::atoi(argv[4]);

    corvane::MainLists lists;
    DownloadTaskTable table;
    MultiTaskDownloader engine;
    EngineControl control(engine);
    DownloadQueue queue(lists.download, table, control);
    UiThreadQueue ui;
    std::atomic<bool> endPending{false};
    table.SetEndListener([&](int) {
        if (!endPending.exchange(true)) {
            ui.Post({0, {}, true});
        }
    });

    // The creating pool: as the program resolves songs, a few at a time.
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (int worker = 0; worker < 4; ++worker) {
        pool.emplace_back([&] {
            for (size_t index = next++; index < addresses.size(); index = next++) {
                const std::string& address = addresses[index];
                const std::string name = address.substr(address.rfind('/') + 1);
                std::string path = table.ClaimPath(folder + "\\" + name);
                const std::string claimed = path;
                const int number = engine.CreateTask(
                    address, path, connections,
                    [&table](int n, int status, int64_t total, int64_t downloaded) {
                        table.OnTaskProgress(n, status, total, downloaded);
                    },
                    false);
                if (number < 0) {
                    table.ReleasePath(claimed);
                } else {
                    table.Add(number, address, path);
                }
                ui.Post({number, name, false});
            }
        });
    }

    size_t created = 0;
    size_t failed = 0;
    long firstFifthRss = 0;
    const size_t fifth = std::max<size_t>(1, addresses.size() / 5);
    auto nextTick = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    size_t finished = 0;
    while (created < addresses.size() || lists.download.RowCount() > 0) {
        for (const UiEvent& event : ui.Take(nextTick)) {
            if (event.ended) {
                endPending = false;
                const int before = lists.download.RowCount();
                queue.SettleEnded(simultaneous);
                finished += static_cast<size_t>(before - lists.download.RowCount());
            } else {
                ++created;
                if (event.taskNumber < 0) {
                    ++failed;
                } else {
                    (void)queue.AddCreatedTask(event.taskNumber, event.name, simultaneous);
                }
            }
        }
        if (std::chrono::steady_clock::now() >= nextTick) {
            queue.Tick(simultaneous);
            nextTick += std::chrono::seconds(1);
        }
        if (firstFifthRss == 0 && finished >= fifth) {
            firstFifthRss = ResidentKib();
        }
        for (int row = 0; row < lists.download.RowCount(); ++row) {
            if (lists.download.Cell(row, corvane::kDownloadStateColumn) == corvane::kStateFailed) {
                std::fprintf(stderr, "failed: %s\n", lists.download.Cell(row, 1).c_str());
                ++failed;
                lists.download.RemoveRow(row--);
            }
        }
    }
    for (std::thread& worker : pool) {
        worker.join();
    }
    table.SetEndListener(nullptr);
    std::printf("%ld %ld\n", firstFifthRss, ResidentKib());
    return failed == 0 ? 0 : 1;
}
