// What song tags cost a download: a FLAC stream of the simulator is downloaded from a loopback
// server with MultiTaskDownloader (3 threads), once as it is and once followed by the tagging
// step the pipeline runs on a finished song, in alternating runs; tagging alone is timed on a
// fresh untagged copy of the file. Prints the medians and their ratios.
// Usage: tag_bench <folder on the disk to write to> [megabytes, default 40] [runs, default 5]

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "download/engine/multi_task_downloader.h"
#include "download/song_file_tagging.h"
#include "platform/paths.h"
#include "stream_server.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration span) {
    return std::chrono::duration<double>(span).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Downloads address into path and, when tag is set, tags it on the thread of the final report,
// as the pipeline does. The wall time to the end of both.
double Download(const std::string& address, const std::string& path, bool tag) {
    std::mutex mutex;
    std::condition_variable ended;
    int finalStatus = 1;
    corvane::MultiTaskDownloader engine;
    std::string destination = path;
    const corvane::SongTags tags{"星河旅人", "林小雨", "夜航"};  // internal text
    const auto started = Clock::now();
    const int number = engine.CreateTask(
        address, destination, 3,
        [&](int, int status, int64_t, int64_t) {
            if (status == 1) {
                return;
            }
            if (status == 0 && tag) {
                (void)corvane::TagSongFile(destination, tags);
            }
            std::lock_guard guard(mutex);
            finalStatus = status;
            ended.notify_all();
        },
        true);
    if (number < 0) {
        std::fprintf(stderr, "the task could not be created\n");
        std::exit(1);
    }
    std::unique_lock guard(mutex);
    ended.wait(guard, [&] { return finalStatus != 1; });
    if (finalStatus != 0) {
        std::fprintf(stderr, "the download failed\n");
        std::exit(1);
    }
    return Seconds(Clock::now() - started);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [megabytes] [runs]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const uint64_t size = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 40) * 1000 * 1000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    const std::string stream = "F000bench.flac";

    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(16); };
    server.Get("/" + stream, [&](const httplib::Request& request, httplib::Response& response) {
        vesk_sim::ServeStream(request, response, stream, size, {});
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread listener([&] { server.listen_after_bind(); });
    while (!server.is_running()) {
        std::this_thread::yield();
    }
    const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/" + stream;

    std::filesystem::create_directories(folder);
    const std::string song = corvane::InternalPath(folder / "林小雨-星河旅人.flac");
    const std::string untagged = corvane::InternalPath(folder / "untagged.flac");
    std::vector<double> plain;
    std::vector<double> withTags;
    std::vector<double> tagging;
    for (int run = 0; run < runs; ++run) {
        for (int order = 0; order < 2; ++order) {
            const bool tag = (run + order) % 2 == 1;
            std::filesystem::remove(corvane::NativePath(song));
            (tag ? withTags : plain).push_back(Download(address, song, tag));
            if (!tag) {
                std::filesystem::copy_file(corvane::NativePath(song), corvane::NativePath(untagged),
                                           std::filesystem::copy_options::overwrite_existing);
            }
        }
        std::filesystem::copy_file(corvane::NativePath(untagged), corvane::NativePath(song),
                                   std::filesystem::copy_options::overwrite_existing);
        const auto started = Clock::now();
        if (corvane::TagSongFile(song, {"星河旅人", "林小雨", "夜航"}) !=
            corvane::TaggingResult::kTagged) {
            std::fprintf(stderr, "the song was not tagged\n");
            return 1;
        }
        tagging.push_back(Seconds(Clock::now() - started));
    }
    std::filesystem::remove(corvane::NativePath(song));
    std::filesystem::remove(corvane::NativePath(untagged));
    server.stop();
    listener.join();

    std::printf("FLAC of %.1f MB, %d runs each, medians:\n", size / 1e6, runs);
    std::printf("  download                %8.3f s\n", Median(plain));
    std::printf("  download, then tagging  %8.3f s\n", Median(withTags));
    std::printf("  tagging alone           %8.3f s\n", Median(tagging));
    std::printf("tagging / download wall ratio: %.3f\n", Median(tagging) / Median(plain));
    std::printf("download with tags / download wall ratio: %.3f\n",
                Median(withTags) / Median(plain));
    return 0;
}
