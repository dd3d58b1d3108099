// Runs one download in a process of its own, for the tests that kill it where it stands:
//   engine_survive_child <address> <destination> <threads> <control save interval ms>
// Prints "created <task number>" once the task exists and "written <bytes>" at each progress
// report, then waits to be killed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "download/engine/multi_task_downloader.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        return 2;
    }
    corvane::EngineOptions options;
    options.controlSaveIntervalMs = std::atol(argv[4]);
    corvane::MultiTaskDownloader engine(options);
    std::string destination = argv[2];
    corvane::TaskSetup setup;
    setup.shownName = "child download";
    setup.notes = {{"mid", "M1"}, {"quality", "4"}};
    setup.callback = [](int, int status, int64_t, int64_t downloaded) {
        if (status == 1) {
            std::printf("written %lld\n", static_cast<long long>(downloaded));
        } else {
            std::printf("final %d\n", status);
        }
        std::fflush(stdout);
    };
    const int number = engine.CreateTask(argv[1], destination, std::atoi(argv[3]), setup);
    std::printf("created %d\n", number);
    std::fflush(stdout);
    while (true) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}
