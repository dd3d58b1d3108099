#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "download/engine/http_session.h"
#include "download/engine/multi_task_downloader.h"
#include "download/engine/session_pool.h"
#include "engine/download_probe.h"
#include "engine/stream_test_server.h"
#include "platform/paths.h"
#include "stream_server.h"
#include "support/keep_alive_server.h"
#include "support/raw_http_server.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using testing::DownloadProbe;
using testing::FileSha256;
using testing::StreamTestServer;
using testing::TempFolder;

struct Song {
    const StreamTestServer* server;
    std::string name;
    uint64_t size;
};

// Creates every song paused, as a download list does, then runs them one after another, each
// with one connection, and checks every file byte for byte.
void DownloadInTurn(MultiTaskDownloader& engine, const TempFolder& folder,
                    const std::vector<Song>& songs) {
    std::vector<std::unique_ptr<DownloadProbe>> probes;
    std::vector<int> numbers;
    std::vector<std::string> destinations;
    for (const Song& song : songs) {
        probes.push_back(std::make_unique<DownloadProbe>());
        destinations.push_back(InternalPath(folder.Path() / (song.name + ".mp3")));
        numbers.push_back(engine.CreateTask(song.server->Url(song.name, song.size),
                                            destinations.back(), 1, probes.back()->Callback(),
                                            false));
        ASSERT_GT(numbers.back(), 0);
    }
    for (size_t i = 0; i < songs.size(); ++i) {
        SCOPED_TRACE(songs[i].name);
        engine.ResumeTask(numbers[i]);
        EXPECT_EQ(probes[i]->WaitForFinal().status, 0);
        EXPECT_EQ(FileSha256(NativePath(destinations[i])),
                  vesk_sim::StreamSha256(songs[i].name, songs[i].size));
    }
}

// The client ports of the block requests (those with a Range) and of all requests.
struct Connections {
    std::set<int> blocks;
    std::set<int> all;
};
Connections ConnectionsOf(const StreamTestServer& server) {
    const std::vector<std::string> ranges = server.Ranges();
    const std::vector<int> ports = server.ClientPorts();
    Connections connections;
    for (size_t i = 0; i < ports.size() && i < ranges.size(); ++i) {
        connections.all.insert(ports[i]);
        if (!ranges[i].empty()) {
            connections.blocks.insert(ports[i]);
        }
    }
    return connections;
}

TEST(EngineSessionReuse, SongsFromOneHostReuseTheBlockConnection) {
    // Each song's size request closes its own connection (it stops reading at the body), but
    // every block of every song travels over the one connection the first worker opened. The
    // server closes a connection after five requests, so four songs of one block.
    TempFolder folder;
    StreamTestServer server;
    MultiTaskDownloader engine;
    constexpr int kSongs = 4;
    std::vector<Song> songs;
    for (int i = 0; i < kSongs; ++i) {
        songs.push_back({&server, "song" + std::to_string(i), uint64_t(300000 + i)});
    }
    DownloadInTurn(engine, folder, songs);
    const Connections connections = ConnectionsOf(server);
    EXPECT_EQ(connections.blocks.size(), 1U);
    EXPECT_EQ(connections.all.size(), size_t(kSongs + 1));
}

TEST(EngineSessionReuse, ServerClosingEveryConnectionStillGetsEverySongRight) {
    TempFolder folder;
    StreamTestServer server;
    server.SetReplyEditor([](const httplib::Request&, httplib::Response& response) {
        response.set_header("Connection", "close");
    });
    MultiTaskDownloader engine;
    std::vector<Song> songs;
    for (int i = 0; i < 3; ++i) {
        // Two blocks each, so a worker also needs a new connection within a song.
        songs.push_back({&server, "closing" + std::to_string(i), uint64_t(BLOCK_SIZE + 1000 + i)});
    }
    DownloadInTurn(engine, folder, songs);
    const Connections connections = ConnectionsOf(server);
    EXPECT_EQ(connections.all.size(), server.Ranges().size());  // one connection per request
}

TEST(EngineSessionReuse, TwoHostsTakenInTurnEachKeepTheirOwnConnection) {
    TempFolder folder;
    StreamTestServer first;
    StreamTestServer second;
    MultiTaskDownloader engine;
    DownloadInTurn(engine, folder,
                   {{&first, "first0", 200000},
                    {&second, "second0", 250000},
                    {&first, "first1", 200001},
                    {&second, "second1", 250001}});
    for (const StreamTestServer* server : {&first, &second}) {
        EXPECT_EQ(server->Ranges().size(), 4U);  // two songs: a size and a block request each
        EXPECT_EQ(ConnectionsOf(*server).blocks.size(), 1U);
    }
}

// A kept-alive HTTP server that answers every request with the same whole file and counts the
// connections it accepted and those the client closed.
class CountingServer {
public:
    static constexpr size_t kSize = 5000;

    CountingServer()
        : body_(MakeBody()), server_([this](const std::string&, int) {
              return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kSize) + "\r\n\r\n" +
                     body_;
          }) {}

    [[nodiscard]] std::string Url() const { return server_.Base() + "/kept.mp3"; }
    [[nodiscard]] const std::string& Body() const { return body_; }
    [[nodiscard]] int Accepted() const { return server_.Accepted(); }
    [[nodiscard]] bool WaitForOpen(int open) const { return server_.WaitForOpen(open); }

private:
    static std::string MakeBody() {
        std::string body(kSize, '\0');
        vesk_sim::FillStreamBytes("kept", 0, body.data(), body.size());
        return body;
    }

    const std::string body_;
    testing::KeepAliveServer server_;  // last: its threads read the body
};

TEST(EngineSessionReuse, KeptConnectionsCloseWhenTheEngineStopsOrGoesOrNoTaskIsLeft) {
    enum class End { Destroyed, AllStopped, LastTaskEnded };
    for (const End end : {End::Destroyed, End::AllStopped, End::LastTaskEnded}) {
        SCOPED_TRACE(static_cast<int>(end));
        TempFolder folder;
        CountingServer server;
        auto engine = std::make_unique<MultiTaskDownloader>();
        std::string destination = InternalPath(folder.Path() / "kept.mp3");
        DownloadProbe probe;
        ASSERT_GT(engine->CreateTask(server.Url(), destination, 1, probe.Callback(), false), 0);
        // A song waiting its turn keeps the finished one's connection open for it.
        std::string waiting = InternalPath(folder.Path() / "waiting.mp3");
        const int waitingNumber = engine->CreateTask(server.Url(), waiting, 1, nullptr, false);
        ASSERT_GT(waitingNumber, 0);
        engine->ResumeTask(1);
        ASSERT_EQ(probe.WaitForFinal().status, 0);
        std::ifstream written(NativePath(destination), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(written)),
                                std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, server.Body());
        // The size requests' connections end with them; the worker's stays open in the pool.
        EXPECT_EQ(server.Accepted(), 3);
        ASSERT_TRUE(server.WaitForOpen(1));

        if (end == End::Destroyed) {
            engine.reset();
        } else if (end == End::AllStopped) {
            engine->StopAllTasks();
        } else {
            engine->DiscardTask(waitingNumber);
        }
        EXPECT_TRUE(server.WaitForOpen(0));
    }
}

// A session that served a request to server with the given sink, as a worker leaves it.
std::unique_ptr<HttpSession> UsedSession(const EngineOptions& options, const std::string& url,
                                         ReplySink& sink) {
    auto session = std::make_unique<HttpSession>(options);
    (void)session->Get(url, {}, true, sink);
    return session;
}

// Takes in every reply and keeps nothing.
class Drain : public ReplySink {
public:
    bool OnHead(const ReplyHead&) override { return true; }
    bool OnBody(const char*, size_t) override { return true; }
    bool KeepGoing() override { return true; }
};

TEST(EngineSessionPool, OnlyACleanSessionIsKeptAndOnlyForTheSameOptionsAndOrigin) {
    StreamTestServer server;
    StreamTestServer other;
    const std::string url = server.Url("pooled", 1000);
    EngineOptions options;
    EngineOptions slower = options;
    slower.stallTimeoutSeconds += 1;
    EngineOptions quicker = options;
    quicker.connectTimeoutMs -= 1;
    EngineOptions trusting = options;
    trusting.extraCaFile = "/nonexistent/ca.pem";

    struct Case {
        const char* what;
        bool cancelled;             // the session's transfer ended early
        const EngineOptions* take;  // asked for with these options
        std::string takeUrl;
        bool found;
    };
    const Case cases[] = {
        {"same", false, &options, url, true},
        {"same origin, other path", false, &options, server.Url("next", 5), true},
        {"origin spelled in capitals", false, &options, "HTTP://127.0.0.1:" + url.substr(17), true},
        {"cancelled transfer", true, &options, url, false},
        {"other stall timeout", false, &slower, url, false},
        {"other connect timeout", false, &quicker, url, false},
        {"other CA file", false, &trusting, url, false},
        {"other port", false, &options, other.Url("pooled", 1000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SessionPool pool;
        Drain drain;
        HeadProbe probe;
        std::unique_ptr<HttpSession> session =
            UsedSession(options, url, c.cancelled ? static_cast<ReplySink&>(probe) : drain);
        const HttpSession* given = session.get();
        pool.Give(std::move(session), pool.Take(options, url).generation);
        EXPECT_EQ(pool.IdleCount(), c.cancelled ? 0U : 1U);
        const SessionPool::Taken taken = pool.Take(*c.take, c.takeUrl);
        EXPECT_EQ(taken.session.get() == given && given != nullptr, c.found);
        if (!c.found) {
            EXPECT_EQ(taken.session, nullptr);
        }
    }
}

TEST(EngineSessionPool, BoundedInCountAndTimeAndEmptiedForGood) {
    StreamTestServer server;
    const std::string url = server.Url("bounded", 100);
    EngineOptions options;
    Drain drain;

    SessionPool small(2);
    for (int i = 0; i < 3; ++i) {
        small.Give(UsedSession(options, url, drain), 0);
    }
    EXPECT_EQ(small.IdleCount(), 2U);

    SessionPool brief(8, std::chrono::milliseconds(20));
    brief.Give(UsedSession(options, url, drain), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(brief.Take(options, url).session, nullptr);
    EXPECT_EQ(brief.IdleCount(), 0U);

    // A session taken before the pool was emptied is closed when it comes back.
    SessionPool cleared;
    const uint64_t generation = cleared.Take(options, url).generation;
    cleared.Give(UsedSession(options, url, drain), generation);
    cleared.Clear();
    EXPECT_EQ(cleared.IdleCount(), 0U);
    cleared.Give(UsedSession(options, url, drain), generation);
    EXPECT_EQ(cleared.IdleCount(), 0U);
    cleared.Give(UsedSession(options, url, drain), cleared.Take(options, url).generation);
    EXPECT_EQ(cleared.IdleCount(), 1U);
}

}  // namespace
}  // namespace corvane
