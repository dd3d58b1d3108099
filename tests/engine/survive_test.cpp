/*
 * Tests that downloads survive interruptions: a file already under the final name stays until a
 * new download is whole, nothing appears under that name early, a killed process's download
 * resumes with only its missing blocks, a file changed on the server is fetched whole or fails, an
 * expired address is refreshed once, and the control file tracks state and notes. Each test drives
 * a MultiTaskDownloader against the fixture's StreamTestServer, shapes replies per request with
 * fault policies, then inspects the control file, the partial and final files and the server's log
 * of Range and If-Range headers.
 */
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "download/engine/multi_task_downloader.h"
#include "download/engine/partial_path.h"
#include "engine/child_process.h"
#include "engine/download_probe.h"
#include "engine/stream_test_server.h"
#include "platform/paths.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using testing::DownloadProbe;
using testing::FileSha256;
using vesk_sim::StreamFaults;

// Reads the whole file as binary; a missing file gives an empty string because the stream fails to
// open.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

StreamFaults RateLimited(int64_t bytesPerSecond) {
    StreamFaults faults;
    faults.rateLimitBytesPerSecond = bytesPerSecond;
    return faults;
}

// The block map holds one character per block, '1' for a block recorded as written.
int BlocksWritten(const UnfinishedDownload& download) {
    return static_cast<int>(
        std::count(download.record.blockMap.begin(), download.record.blockMap.end(), '1'));
}

// Waits until the control file of finalPath records at least blocks written blocks.
std::optional<UnfinishedDownload> WaitForBlocksOnDisk(const std::string& finalPath, int blocks) {
    // Polls for up to 1500 rounds of 10 ms, about fifteen seconds, rereading the control file each
    // time; a missing or unreadable file just keeps the wait going, and a timeout returns nullopt.
    for (int i = 0; i < 1500; ++i) {
        auto download = ReadUnfinishedDownload(ControlPathFor(finalPath));
        if (download && BlocksWritten(*download) >= blocks) {
            return download;
        }
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

// Each test gets a fresh folder and server; server_ is declared last, so it is destroyed before
// the folder is removed.
class EngineSurvive : public ::testing::Test {
protected:
    // Engine-form path of name inside the test's temporary folder.
    std::string Final(const std::string& name) const { return InternalPath(folder_.Path() / name); }

    // The Range and If-Range lines of the requests since the first count ones.
    std::vector<std::pair<std::string, std::string>> RequestsSince(size_t count) const {
        const auto ranges = server_.Ranges();
        const auto pins = server_.IfRanges();
        std::vector<std::pair<std::string, std::string>> since;
        // Index i is the same request in both lists, since the server appends both headers in one
        // locked step per request.
        for (size_t i = count; i < ranges.size(); ++i) {
            since.emplace_back(ranges[i], pins[i]);
        }
        return since;
    }

    // Reopens the one unfinished download in the folder and waits for its end.
    DownloadProbe::Final ReopenTheOnlyOne(MultiTaskDownloader& engine, DownloadProbe& probe,
                                          TaskSetup setup = {}) {
        // Any count other than one fails the test and returns at once, without reopening anything.
        const auto found = FindUnfinishedDownloads(InternalPath(folder_.Path()));
        EXPECT_EQ(found.size(), 1u);
        if (found.size() != 1) {
            return {0, 98, 0, 0};
        }
        // The probe's callback goes in the setup so that it sees the reports of the reopened task.
        setup.callback = probe.Callback();
        const int number = engine.ReopenTask(found[0], 2, std::move(setup));
        EXPECT_GT(number, 0);
        return probe.WaitForFinal();
    }

    testing::TempFolder folder_;
    testing::StreamTestServer server_;
};

// A song already under the final name keeps every byte whatever becomes of a new download of that
// name, until the new one is whole.
TEST_F(EngineSurvive, AGoodFileStaysUntilANewDownloadIsWholeThenIsReplacedWhole) {
    enum class Ending { RefusedBlocks, Stop, Discard, ProgramExit, Success };
    const std::pair<const char*, Ending> cases[] = {
        {"403 on the blocks", Ending::RefusedBlocks},
        {"stopped", Ending::Stop},
        {"discarded", Ending::Discard},
        {"program exit", Ending::ProgramExit},
        {"finished", Ending::Success},
    };
    // Three whole blocks and a five-byte tail.
    const int64_t size = 3 * BLOCK_SIZE + 5;
    // The existing file is all 'g' and of another length than the new stream, so any write to it
    // is visible.
    const std::string good(2 * BLOCK_SIZE + 77, 'g');
    for (const auto& [what, ending] : cases) {
        SCOPED_TRACE(what);
        const std::string final = Final("song.flac");
        // Each case starts by writing the good file again under the final name.
        std::ofstream(NativePath(final), std::ios::binary) << good;
        // In the refused case only ranged requests get 403, so the request without a Range still
        // succeeds. In the stopped, discarded and exit cases, ranged requests that do not start at
        // byte 0 are delayed.
        server_.SetFaults([ending](const httplib::Request& request) {
            StreamFaults faults;
            if (ending == Ending::RefusedBlocks && request.has_header("Range")) {
                faults.errorStatus = 403;
            }
            // Block 1 arrives; the others wait, so that the download is surely mid-way when the
            // test stops it, however slowly this machine runs.
            if (ending != Ending::RefusedBlocks && ending != Ending::Success &&
                request.has_header("Range") &&
                !request.get_header_value("Range").starts_with("bytes=0-")) {
                faults.firstByteDelayMs = 3000;
            }
            return faults;
        });
        DownloadProbe probe;
        {
            MultiTaskDownloader engine;
            std::string destination = final;
            const int number =
                engine.CreateTask(server_.Url("new", size), destination, 2, probe.Callback(), true);
            ASSERT_GT(number, 0);
            if (ending == Ending::RefusedBlocks || ending == Ending::Success) {
                const auto end = probe.WaitForFinal();
                EXPECT_EQ(end.status, ending == Ending::Success ? 0 : -1);
                if (ending == Ending::RefusedBlocks) {
                    EXPECT_EQ(engine.GetTaskFailure(number),
                              (TaskFailure{TaskFailure::Kind::HttpStatus, 403, 0}));
                }
            } else {
                // Waits up to ten seconds for a report of at least one block's worth of bytes.
                for (int i = 0; i < 1000 && probe.LastDownloaded() < BLOCK_SIZE; ++i) {
                    std::this_thread::sleep_for(10ms);
                }
                ASSERT_EQ(probe.FinalCount(), 0u);
                ASSERT_TRUE(ReadBytes(NativePath(final)) == good);  // mid-way
                if (ending == Ending::Stop) {
                    engine.StopTask(number);
                } else if (ending == Ending::Discard) {
                    engine.DiscardTask(number);
                }
            }
        }  // the engine goes as at the program's exit
        // Only success and discard leave no partial or control file; a refusal, a stop or the
        // engine's end leave both for a later start.
        const bool partialKept = ending != Ending::Success && ending != Ending::Discard;
        if (ending == Ending::Success) {
            EXPECT_EQ(FileSha256(NativePath(final)), vesk_sim::StreamSha256("new", size));
        } else {
            EXPECT_TRUE(ReadBytes(NativePath(final)) == good);
        }
        EXPECT_EQ(std::filesystem::exists(NativePath(PartialPathFor(final))), partialKept);
        EXPECT_EQ(std::filesystem::exists(NativePath(ControlPathFor(final))), partialKept);
        EXPECT_EQ(FindUnfinishedDownloads(InternalPath(folder_.Path())).size(),
                  partialKept ? 1u : 0u);
        // Discarding what remains lets the next case start with an empty folder.
        for (const auto& download : FindUnfinishedDownloads(InternalPath(folder_.Path()))) {
            EXPECT_TRUE(DiscardUnfinishedDownload(download));
        }
    }
}

// Every progress report comes while no file has the final name; the final report comes once the
// whole file has it.
TEST_F(EngineSurvive, NoFileHasTheFinalNameBeforeTheDownloadEnds) {
    // The rate limit spreads the transfer over time, so several progress reports arrive before the
    // end.
    server_.SetFaults([](const httplib::Request&) { return RateLimited(8 * 1024 * 1024); });
    const int64_t size = 3 * BLOCK_SIZE + 999;
    const std::string final = Final("late.mp3");
    // Both counters are atomic because the callback runs on the engine's threads.
    std::atomic<int> reportsWithAFinalFile{0};
    std::atomic<int> reports{0};
    std::string shaAtTheEnd;
    DownloadProbe probe;
    const ProgressCallback forward = probe.Callback();
    MultiTaskDownloader engine;
    std::string destination = final;
    ASSERT_GT(engine.CreateTask(
                  server_.Url("late", size), destination, 3,
                  [&](int number, int status, int64_t total, int64_t downloaded) {
                      // Existence is checked at the moment of each report, not afterwards.
                      const bool there = std::filesystem::exists(NativePath(final));
                      if (status == 1) {
                          ++reports;
                          reportsWithAFinalFile += there ? 1 : 0;
                      } else if (there) {
                          // The file is hashed inside the final report, proving it is whole under
                          // the final name when that report comes.
                          shaAtTheEnd = FileSha256(NativePath(final));
                      }
                      // Forwarding to the probe is what lets WaitForFinal below return.
                      forward(number, status, total, downloaded);
                  },
                  true),
              0);
    EXPECT_EQ(probe.WaitForFinal().status, 0);
    // More than three reports keep the zero count below from passing with no reports at all.
    EXPECT_GT(reports.load(), 3);
    EXPECT_EQ(reportsWithAFinalFile.load(), 0);
    EXPECT_EQ(shaAtTheEnd, vesk_sim::StreamSha256("late", size));
}

// The download's process is killed where it stands; a fresh engine finds the download, fetches
// the blocks its control file does not record, each pinned to the same file, and ends with the
// right file.
TEST_F(EngineSurvive, AfterAKillTheDownloadResumesWithOnlyItsMissingBlocks) {
    enum class Point { AfterCreation, MidBlock, BetweenBlocks };
    const std::pair<const char*, Point> points[] = {
        {"right after creation", Point::AfterCreation},
        {"in the middle of a block", Point::MidBlock},
        {"between two blocks", Point::BetweenBlocks},
    };
    // Five whole blocks and a thousand-byte tail, six blocks in the map read below.
    const int64_t size = 5 * BLOCK_SIZE + 1000;
    for (const auto& [what, point] : points) {
        SCOPED_TRACE(what);
        // Each point gets its own stream name and file, so cases cannot see each other's
        // leftovers.
        const std::string name = std::string("killed") + std::to_string(static_cast<int>(point));
        const std::string final = Final(name + ".ape");
        // Between blocks, only the third block's request is held back. Otherwise all replies are
        // rate limited, slower right after creation, and block 4 is held back.
        server_.SetFaults([point](const httplib::Request& request) {
            if (point == Point::BetweenBlocks) {
                StreamFaults faults;
                // The third block's reply does not come: the child waits between blocks 2 and 3.
                if (request.get_header_value("Range").starts_with("bytes=2097152-")) {
                    faults.firstByteDelayMs = 4000;
                }
                return faults;
            }
            StreamFaults faults =
                RateLimited(point == Point::AfterCreation ? 1024 * 1024 : 2 * 1024 * 1024);
            // Block 4 waits, so that the child cannot finish before it is killed.
            if (request.get_header_value("Range").starts_with("bytes=3145728-")) {
                faults.firstByteDelayMs = 4000;
            }
            return faults;
        });
        {
            // The child is given the address, the destination, its thread count (one in the
            // mid-block case) and a 50 ms control save interval.
            testing::ChildProcess child({ENGINE_SURVIVE_CHILD, server_.Url(name, size), final,
                                         point == Point::MidBlock ? "1" : "2", "50"});
            std::string line;
            ASSERT_TRUE(child.ReadLine(line));
            // The child's engine is fresh, so its first task is number 1.
            ASSERT_EQ(line, "created 1");
            if (point != Point::AfterCreation) {
                // Right after creation the child is killed at once; otherwise only once the
                // control file records two blocks.
                ASSERT_TRUE(WaitForBlocksOnDisk(final, 2).has_value());
            }
            child.Kill();
        }
        // The killed child never got to give the file its final name.
        EXPECT_FALSE(std::filesystem::exists(NativePath(final)));
        const auto found = FindUnfinishedDownloads(InternalPath(folder_.Path()));
        ASSERT_EQ(found.size(), 1u);
        const ControlRecord& record = found[0].record;
        EXPECT_EQ(record.finalPath, final);
        EXPECT_EQ(record.shownName, "child download");
        EXPECT_EQ(record.notes.at("mid"), "M1");
        // The state stays Running because the process died without recording any change.
        EXPECT_EQ(record.state, UnfinishedState::Running);
        // Fewer than six recorded blocks leaves at least one block for the resume.
        EXPECT_LT(BlocksWritten(found[0]), 6);

        // Cleared faults let the fresh engine run at full speed.
        server_.SetFaults(nullptr);
        // A request the child sent just before it died reaches the server a moment later.
        std::this_thread::sleep_for(300ms);
        // Counting first limits the comparison below to the fresh engine's requests.
        const size_t before = server_.Ranges().size();
        MultiTaskDownloader engine;
        DownloadProbe probe;
        const auto end = ReopenTheOnlyOne(engine, probe);
        EXPECT_EQ(end.status, 0);
        EXPECT_EQ(end.downloaded, size);
        EXPECT_EQ(FileSha256(NativePath(final)), vesk_sim::StreamSha256(name, size));
        EXPECT_TRUE(FindUnfinishedDownloads(InternalPath(folder_.Path())).empty());

        // One check of the file without a range, then exactly the missing blocks, once each.
        std::vector<std::pair<std::string, std::string>> expected;
        // For each block whose map character is '0', the expected request is that block's range,
        // computed by BlockSpanOf with one-based k, pinned with If-Range to the recorded ETag.
        for (int64_t k = 1; k <= 6; ++k) {
            if (record.blockMap[k - 1] == '0') {
                const BlockSpan span = BlockSpanOf(k, 6, size, BLOCK_SIZE);
                expected.emplace_back(
                    "bytes=" + std::to_string(span.first) + "-" + std::to_string(span.rangeLast),
                    record.etag);
            }
        }
        auto requests = RequestsSince(before);
        ASSERT_FALSE(requests.empty());
        // The first request carries neither Range nor If-Range: the check of the file on the
        // server.
        EXPECT_EQ(requests.front(), std::make_pair(std::string(), std::string()));
        requests.erase(requests.begin());
        // Both lists are sorted because parallel threads may ask for the blocks in any order.
        std::sort(requests.begin(), requests.end());
        std::sort(expected.begin(), expected.end());
        // Equality also shows that each missing block was asked for once and no recorded block was
        // fetched again.
        EXPECT_EQ(requests, expected);
    }
}

// The file changes on the server while the download is unfinished. A download never mixes two
// versions: it gets the whole new one, or fails where the user sees it.
TEST_F(EngineSurvive, AFileChangedOnTheServerIsFetchedWholeOrFailsNeverMixed) {
    enum class Change { NewVersion, NewSize, NoValidators, DuringTheResume };
    const std::pair<const char*, Change> cases[] = {
        {"another version, same size", Change::NewVersion},
        {"another version, another size", Change::NewSize},
        {"nothing to pin the range to", Change::NoValidators},
        {"changed after the check", Change::DuringTheResume},
    };
    // Four whole blocks and a ten-byte tail.
    const int64_t size = 4 * BLOCK_SIZE + 10;
    for (const auto& [what, change] : cases) {
        SCOPED_TRACE(what);
        const std::string final = Final("changing.flac");
        const std::string address = server_.Url("v1", size);
        // The server is shared across cases, so the name and editor set by the previous case are
        // cleared first.
        server_.SetStreamName(nullptr);
        server_.SetReplyEditor(nullptr);
        server_.SetFaults([](const httplib::Request& request) {
            StreamFaults faults = RateLimited(2 * 1024 * 1024);
            if (request.get_header_value("Range").starts_with("bytes=3145728-")) {
                // With one thread, blocks come in order, and block 4's delay keeps the download
                // unfinished.
                faults.firstByteDelayMs = 3000;  // unfinished when the engine goes
            }
            return faults;
        });
        {
            EngineOptions options;
            // Saving the control file every 50 ms lets the wait below see blocks soon after they
            // land.
            options.controlSaveIntervalMs = 50;
            MultiTaskDownloader engine(options);
            std::string destination = final;
            ASSERT_GT(engine.CreateTask(address, destination, 1, nullptr, true), 0);
            // Leaving the scope destroys the engine with two blocks on disk and the rest
            // unwritten.
            ASSERT_TRUE(WaitForBlocksOnDisk(final, 2).has_value());
        }
        server_.SetFaults(nullptr);
        int64_t newSize = size;
        std::string newName = "v2";
        // A new version is served under the same address; a new size serves v2 at a smaller size;
        // no validators keeps v1 but strips its ETag; a change during the resume serves v1 to the
        // check and v2 to every ranged request.
        switch (change) {
            case Change::NewVersion:
                server_.SetStreamName([](const httplib::Request&) { return "v2"; });
                break;
            case Change::NewSize:
                newSize = 2 * BLOCK_SIZE + 3;
                server_.SetStreamName([](const httplib::Request&) { return "v2"; });
                break;
            case Change::NoValidators:
                newName = "v1";
                server_.SetReplyEditor([](const httplib::Request&, httplib::Response& response) {
                    response.headers.erase("ETag");
                });
                break;
            case Change::DuringTheResume:
                server_.SetStreamName([](const httplib::Request& request) {
                    return request.has_header("Range") ? "v2" : "v1";
                });
                break;
        }
        auto found = FindUnfinishedDownloads(InternalPath(folder_.Path()));
        ASSERT_EQ(found.size(), 1u);
        if (change == Change::NewSize) {
            // The server takes the size from the address, so rewriting the record's address,
            // before it is reopened, is what gives the file its new size.
            found[0].record.address = server_.Url("v1", newSize);
        }
        const size_t before = server_.Ranges().size();
        MultiTaskDownloader engine;
        DownloadProbe probe;
        TaskSetup setup;
        setup.callback = probe.Callback();
        const int number = engine.ReopenTask(found[0], 2, setup);
        ASSERT_GT(number, 0);
        const auto end = probe.WaitForFinal();
        // The check saw v1 but the blocks came from v2: the task fails, no final file appears, and
        // the record is kept as Failed; discarding it clears the way for the next case.
        if (change == Change::DuringTheResume) {
            EXPECT_EQ(end.status, -1);
            EXPECT_EQ(engine.GetTaskFailure(number).kind, TaskFailure::Kind::FileChanged);
            EXPECT_FALSE(std::filesystem::exists(NativePath(final)));
            ASSERT_EQ(FindUnfinishedDownloads(InternalPath(folder_.Path())).size(), 1u);
            EXPECT_EQ(FindUnfinishedDownloads(InternalPath(folder_.Path()))[0].record.state,
                      UnfinishedState::Failed);
            engine.DiscardTask(number);
            continue;
        }
        EXPECT_EQ(end.status, 0);
        EXPECT_EQ(end.total, newSize);
        EXPECT_EQ(FileSha256(NativePath(final)), vesk_sim::StreamSha256(newName, newSize));
        // Started over: every block of the file is asked for again.
        const auto requests = RequestsSince(before);
        // Minus the check, the requests equal the new size's block count: every block is asked for
        // again, not only the missing ones.
        EXPECT_EQ(static_cast<int64_t>(requests.size()) - 1, BlockCount(newSize, BLOCK_SIZE));
        // Removing the finished file lets the next case start without one.
        std::filesystem::remove(NativePath(final));
    }
}

// A stream address expires. The download asks its caller for a fresh one once, and goes on with
// it; when that one is refused too, the task fails with the refusal.
TEST_F(EngineSurvive, AnExpiredAddressIsRefreshedOnceAndTheDownloadGoesOn) {
    server_.SetFaults([](const httplib::Request& request) {
        StreamFaults faults;
        // The key "fresh" works, "old" gets 403 and any other key gets 410.
        if (request.get_param_value("key") != "fresh") {
            faults.errorStatus = request.get_param_value("key") == "old" ? 403 : 410;
        }
        return faults;
    });
    const int64_t size = 2 * BLOCK_SIZE + 1;
    struct Case {
        const char* what;
        bool reopened;      // a reopened download with an expired address; else refused mid-way
        std::string fresh;  // what the refresh gives
        int expectedStatus;
    };
    const Case cases[] = {
        {"reopened, fresh address works", true, "fresh", 0},
        {"reopened, fresh address refused too", true, "gone", -1},
        {"running, blocks refused", false, "fresh", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string final = Final("expiring.mp3");
        std::atomic<int> refreshes{0};
        TaskSetup setup;
        // Counts each call and returns the address with this case's key.
        setup.refreshAddress = [&] {
            ++refreshes;
            return server_.Url("expiring", size) + "&key=" + c.fresh;
        };
        MultiTaskDownloader engine;
        DownloadProbe probe;
        int number = 0;
        if (c.reopened) {
            {
                // The download was made before its key expired.
                server_.SetFaults(nullptr);
                // The first engine is created while the old key still works; leaving the scope
                // destroys it, and the check below requires exactly one unfinished download to
                // remain.
                MultiTaskDownloader first;
                std::string destination = final;
                ASSERT_GT(first.CreateTask(server_.Url("expiring", size) + "&key=old", destination,
                                           1, nullptr, false),
                          0);
            }
            server_.SetFaults([](const httplib::Request& request) {
                StreamFaults faults;
                if (request.get_param_value("key") != "fresh") {
                    faults.errorStatus = request.get_param_value("key") == "old" ? 403 : 410;
                }
                return faults;
            });
            auto found = FindUnfinishedDownloads(InternalPath(folder_.Path()));
            ASSERT_EQ(found.size(), 1u);
            setup.callback = probe.Callback();
            number = engine.ReopenTask(found[0], 2, setup);
        } else {
            // The size request still works; the blocks are refused.
            server_.SetFaults([](const httplib::Request& request) {
                StreamFaults faults;
                if (request.has_header("Range") && request.get_param_value("key") == "old") {
                    faults.errorStatus = 403;
                }
                return faults;
            });
            setup.callback = probe.Callback();
            std::string destination = final;
            number = engine.CreateTask(server_.Url("expiring", size) + "&key=old", destination, 2,
                                       setup);
        }
        ASSERT_GT(number, 0);
        const auto end = probe.WaitForFinal();
        EXPECT_EQ(end.status, c.expectedStatus);
        // Exactly one refresh in every case, including when the refreshed address is refused as
        // well.
        EXPECT_EQ(refreshes.load(), 1);
        if (c.expectedStatus == 0) {
            EXPECT_EQ(FileSha256(NativePath(final)), vesk_sim::StreamSha256("expiring", size));
            std::filesystem::remove(NativePath(final));
        } else {
            // The failure is the refreshed address's 410, not the first 403.
            EXPECT_EQ(engine.GetTaskFailure(number),
                      (TaskFailure{TaskFailure::Kind::HttpStatus, 410, 0}));
            // The record keeps the last address tried, and the failure, for the next start.
            const auto found = FindUnfinishedDownloads(InternalPath(folder_.Path()));
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].record.state, UnfinishedState::Failed);
            EXPECT_EQ(found[0].record.failure.httpStatus, 410);
            // The record holds the refreshed address with the key "gone".
            EXPECT_NE(found[0].record.address.find("key=gone"), std::string::npos);
            engine.DiscardTask(number);
        }
    }
}

// The control file follows the task: its state at every change (a stop keeps the one before
// it), and the caller's notes, so that the next start shows each row as it was.
TEST_F(EngineSurvive, TheControlFileFollowsTheTaskStateAndNotes) {
    server_.SetFaults([](const httplib::Request& request) {
        StreamFaults faults = RateLimited(1024 * 1024);
        if (request.get_header_value("Range").starts_with("bytes=1048576-")) {
            faults.firstByteDelayMs = 3000;  // never finishes while the test looks
        }
        return faults;
    });
    const std::string final = Final("rows.flac");
    // Rereads the control file on every call, so each check sees what is on disk now.
    const auto recorded = [&] { return ReadUnfinishedDownload(ControlPathFor(final)); };
    // Polls for up to about three seconds for the given state on disk.
    const auto waitFor = [&](UnfinishedState state) {
        for (int i = 0; i < 300; ++i) {
            const auto download = recorded();
            if (download && download->record.state == state) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    };
    {
        MultiTaskDownloader engine;
        TaskSetup setup;
        // Created without starting, so the first recorded state is Paused.
        setup.start = false;
        setup.shownName = "Singer - Title";
        setup.notes = {{"mid", "003x"}, {"quality", "2"}};
        std::string destination = final;
        const int number =
            engine.CreateTask(server_.Url("rows", 3 * BLOCK_SIZE), destination, 1, setup);
        ASSERT_GT(number, 0);
        // Written before CreateTask returns.
        ASSERT_TRUE(recorded().has_value());
        EXPECT_EQ(recorded()->record.state, UnfinishedState::Paused);
        EXPECT_EQ(recorded()->record.shownName, "Singer - Title");
        EXPECT_EQ(recorded()->record.notes.at("quality"), "2");

        engine.ResumeTask(number);
        EXPECT_TRUE(waitFor(UnfinishedState::Running));
        engine.SetTaskNote(number, "row", "waiting");
        engine.PauseTask(number);
        EXPECT_TRUE(waitFor(UnfinishedState::Paused));
        EXPECT_EQ(recorded()->record.notes.at("row"), "waiting");
        // Stopping a paused task keeps Paused as the recorded state, as checked after the engine
        // is gone.
        engine.StopTask(number);
    }
    const auto found = FindUnfinishedDownloads(InternalPath(folder_.Path()));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].record.state, UnfinishedState::Paused);
    // The two notes given at creation plus "row" set while the task ran.
    EXPECT_EQ(found[0].record.notes.size(), 3u);
    EXPECT_TRUE(DiscardUnfinishedDownload(found[0]));
}

// "Start" on a task that failed in this run reopens it: the blocks it wrote are kept. Reopened
// paused, it stays a failed download until it runs.
TEST_F(EngineSurvive, AFailedTaskReopensWithTheBlocksItWrote) {
    // Atomic because the server's threads read it while the test sets it.
    std::atomic<bool> refuse{true};
    server_.SetFaults([&refuse](const httplib::Request& request) {
        StreamFaults faults;
        if (refuse && request.get_header_value("Range").starts_with("bytes=2097152-")) {
            faults.errorStatus = 404;
        }
        return faults;
    });
    // Four whole blocks and a seven-byte tail, five blocks in all.
    const int64_t size = 4 * BLOCK_SIZE + 7;
    const std::string final = Final("again.mp3");
    MultiTaskDownloader engine;
    DownloadProbe failing;
    std::string destination = final;
    const int failed =
        engine.CreateTask(server_.Url("again", size), destination, 1, failing.Callback(), true);
    ASSERT_GT(failed, 0);
    ASSERT_EQ(failing.WaitForFinal().status, -1);
    EXPECT_EQ(engine.GetTaskFailure(failed), (TaskFailure{TaskFailure::Kind::HttpStatus, 404, 0}));
    // A number that belongs to no task gives no download.
    EXPECT_FALSE(engine.UnfinishedDownloadOf(failed + 1).has_value());  // no such task
    std::optional<UnfinishedDownload> download;
    // Polls for up to about three seconds until the failed task's record can be read.
    for (int i = 0; i < 300 && !download; ++i) {
        download = engine.UnfinishedDownloadOf(failed);
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(download.has_value());
    EXPECT_EQ(download->record.state, UnfinishedState::Failed);
    // With one thread the blocks come in order: the first two are written, then the third is
    // refused and nothing further is asked for.
    EXPECT_EQ(download->record.blockMap, "11000");

    refuse = false;
    const size_t before = server_.Ranges().size();
    DownloadProbe probe;
    TaskSetup setup;
    setup.callback = probe.Callback();
    setup.start = false;
    const int reopened = engine.ReopenTask(*download, 1, setup);
    // Reopening gives a new task number, above the failed one.
    ASSERT_GT(reopened, failed);
    // Reopened but not run yet: still failed, on disk and to the caller, until it runs.
    EXPECT_EQ(engine.GetTaskFailure(reopened),
              (TaskFailure{TaskFailure::Kind::HttpStatus, 404, 0}));
    EXPECT_EQ(ReadUnfinishedDownload(ControlPathFor(final))->record.state, UnfinishedState::Failed);
    // The task runs only once resumed, and its success clears the failure.
    engine.ResumeTask(reopened);
    EXPECT_EQ(probe.WaitForFinal().status, 0);
    EXPECT_EQ(engine.GetTaskFailure(reopened).kind, TaskFailure::Kind::None);
    EXPECT_EQ(FileSha256(NativePath(final)), vesk_sim::StreamSha256("again", size));
    // Only the three blocks the map left unwritten are asked for again.
    EXPECT_EQ(RequestsSince(before).size(), 1u + 3u);  // the check, then blocks 3 to 5
}

}  // namespace
}  // namespace corvane
