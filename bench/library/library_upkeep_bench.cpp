// The completed list's upkeep while a batch of songs lands in a big download folder, as the UI
// thread pays for it: each finished download adds its row from its one file, and the folder
// watcher's look (at most one every two seconds) checks the folder's names for changes made
// outside the program. The songs land at a set pace, each as the engine places it: written in
// the partial folder, then renamed into the download folder. The floor is one full scan of the
// final folder. Neither side counts a view's repainting: the list has no view here.
//
// Usage: library_upkeep_bench FOLDER [existing] [songs] [songs-per-second] [runs]
// Prints one line per run, then "upkeep total_ms floor_ms ratio" of the medians.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/list_model.h"
#include "app/main_lists.h"
#include "download/local_library.h"
#include "platform/paths.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void WriteFile(const std::filesystem::path& path, size_t size) {
    std::ofstream(path, std::ios::binary) << std::string(size, 's');
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A download folder as users keep one: songs of the three kinds, some with lyrics beside them.
void FillFolder(const std::filesystem::path& folder, int existing) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / ".incomplete");
    const char* kinds[] = {".mp3", ".flac", ".ape"};
    for (int i = 0; i < existing; ++i) {
        const std::string base = "Singer " + std::to_string(i % 300) + "-Song " + std::to_string(i);
        WriteFile(folder / (base + kinds[i % 3]), 512);
        if (i % 4 == 0) {
            WriteFile(folder / (base + ".lrc"), 64);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [existing] [songs] [songs-per-second] [runs]\n",
                     argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const int existing = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int songs = argc > 3 ? std::atoi(argv[3]) : 1000;
    const int perSecond = std::max(argc > 4 ? std::atoi(argv[4]) : 50, 1);
    const int runs = std::max(argc > 5 ? std::atoi(argv[5]) : 5, 1);
    // The watcher's looks come at most every two seconds: one per this many songs at the pace.
    const int songsPerLook = 2 * perSecond;
    const std::string setdir = corvane::InternalPath(folder);

    std::vector<double> totals;
    std::vector<double> floors;
    for (int run = 0; run < runs; ++run) {
        FillFolder(folder, existing);
        corvane::MainLists lists;
        corvane::LocalLibrary library(lists.completed);
        library.ScanLocalLibrary(setdir);  // start-up, before the batch

        double upkeep = 0;
        int looks = 0;
        int rescans = 0;
        for (int song = 1; song <= songs; ++song) {
            const std::string name = "Batch Singer-Batch Song " + std::to_string(song) + ".mp3";
            const auto partial = folder / ".incomplete" / ("song" + std::to_string(song) + ".part");
            WriteFile(partial, 2048);
            std::filesystem::rename(partial, folder / name);

            const auto added = Clock::now();
            library.AddOrUpdateFile(setdir + "\\" + corvane::InternalPath(name));
            upkeep += MillisecondsSince(added);
            if (song % songsPerLook == 0 || song == songs) {
                const auto look = Clock::now();
                ++looks;
                if (library.ChangedOutside()) {
                    ++rescans;
                    library.ScanLocalLibrary(setdir);
                }
                upkeep += MillisecondsSince(look);
            }
        }
        if (lists.completed.RowCount() != existing + songs) {
            std::fprintf(stderr, "rows %d, expected %d\n", lists.completed.RowCount(),
                         existing + songs);
            return 1;
        }

        const auto scan = Clock::now();
        library.ScanLocalLibrary(setdir);
        const double floor = MillisecondsSince(scan);
        totals.push_back(upkeep);
        floors.push_back(floor);
        std::printf("run %d: upkeep %.2f ms (%d looks, %d rescans), one full scan %.2f ms\n",
                    run + 1, upkeep, looks, rescans, floor);
    }
    std::printf("upkeep %.3f %.3f %.3f\n", Median(totals), Median(floors),
                Median(totals) / Median(floors));
    std::filesystem::remove_all(folder);
    return 0;
}
