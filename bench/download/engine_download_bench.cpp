// Downloads one address with MultiTaskDownloader and exits 0 once the task reports finished.
// Usage: engine_download_bench <address> <destination file> <threads> [control save interval ms]

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "download/engine/multi_task_downloader.h"
#include "platform/paths.h"

// The fifth argument, when given, is read with atol as the control save interval in milliseconds.
// Without it the default EngineOptions are used.
int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s <address> <destination file> <threads> [save ms]\n",
                     argv[0]);
        return 2;
    }
    corvane::EngineOptions options;
    if (argc == 5) {
        options.controlSaveIntervalMs = std::atol(argv[4]);
    }
    std::mutex mutex;
    std::condition_variable ended;
    // finalStatus starts at 1 and done marks the end on its own, so the exit code is 0 only when
    // the last status reported is 0.
    int finalStatus = 1;
    bool done = false;
    corvane::MultiTaskDownloader engine(options);
    std::string destination = corvane::InternalPath(argv[2]);
    const int number = engine.CreateTask(
        argv[1], destination, std::atoi(argv[3]),
        [&](int, int status, int64_t, int64_t) {
            // Status 1 is passed over. Any other status is taken as the end and recorded under the
            // mutex before the waiting main thread is woken.
            if (status == 1) {
                return;
            }
            std::lock_guard guard(mutex);
            finalStatus = status;
            done = true;
            ended.notify_all();
        },
        true);
    // A negative task number means creation failed, so the program returns at once without
    // waiting.
    if (number < 0) {
        std::fprintf(stderr, "the task could not be created\n");
        return 1;
    }
    std::unique_lock guard(mutex);
    ended.wait(guard, [&] { return done; });
    return finalStatus == 0 ? 0 : 1;
}
