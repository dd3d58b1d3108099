#include "app/guarded_value.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"

namespace corvane {
namespace {

// Download threads read the settings while the settings window replaces them: every read must
// see one whole record, never half of an old one and half of a new one.
TEST(GuardedValue, ReadersSeeWholeRecordsWhileTheyAreReplaced) {
    AppState state;
    const auto record = [](int n) {
        MusicSettings settings;
        settings.setdir = std::string(64 + n % 7, static_cast<char>('a' + n % 26));
        settings.downth = n;
        settings.customname = std::to_string(n);
        return settings;
    };
    state.settings.Set(record(0));
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!done) {
                const MusicSettings seen = state.settings.Get();
                if (seen.customname != std::to_string(seen.downth) ||
                    seen.setdir != record(seen.downth).setdir) {
                    ++torn;
                }
                const NoticeInfo notice = state.notice.Get();
                if (notice.latestVersion.size() != notice.updateUrl.size()) {
                    ++torn;
                }
            }
        });
    }
    for (int n = 1; n < 3000; ++n) {
        state.settings.Set(record(n));
        state.notice.Set({std::string(n % 5, 'v'), std::string(n % 5, 'u')});
    }
    done = true;
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(state.settings.Get().downth, 2999);
}

}  // namespace
}  // namespace corvane
