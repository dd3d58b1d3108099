// Every fault mode a test can switch on, per endpoint or stream and for the whole server.
#include <chrono>

#include "fault_options.h"
#include "sim_fixture.h"

namespace vesk_sim::testing {
namespace {

using FaultTest = SimulatorTest;
using Clock = std::chrono::steady_clock;

// The search target asks for JSONP wrapped in the callback cb, which is why the healthy body
// starts with "cb({" and ends with "})".
const std::string kSearch = "/soso/fcgi-bin/client_search_cp?w=a&jsonpCallback=cb";
const std::string kPlaylistSongs = "/plaza/fcg-bin/fcg_ucc_getcdinfo_byids_cp.fcg?disstid=7000002";

// Whole elapsed milliseconds; the timing tests use it only as a lower bound.
long long MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST_F(FaultTest, EndpointFaultsChangeTheReplyOfThatEndpointOnly) {
    struct Case {
        const char* name;
        EndpointFaults faults;
        int status;
    };
    // Empty and malformed replies keep status 200, so for those cases the fault shows only in the
    // body.
    const Case cases[] = {
        {"403", {.errorStatus = 403}, 403},           {"429", {.errorStatus = 429}, 429},
        {"500", {.errorStatus = 500}, 500},           {"empty", {.emptyReply = true}, 200},
        {"malformed", {.malformedJsonp = true}, 200},
    };
    // The healthy reply is the reference: the malformed body must be shorter than it, and the body
    // must match it again once faults are cleared.
    const std::string healthy = Get(Https(kSearch)).body;
    ASSERT_TRUE(healthy.starts_with("cb({") && healthy.ends_with("})"));
    for (const Case& c : cases) {
        // Each call must replace the previous case's faults for kSearch: the empty case expects
        // 200 right after the 500 case.
        simulator_->SetEndpointFaults(Endpoint::kSearch, c.faults);
        const corvane::HttpResponse reply = Get(Https(kSearch));
        EXPECT_EQ(reply.status, c.status) << c.name;
        if (c.faults.emptyReply) {
            EXPECT_EQ(reply.body, "") << c.name;
        }
        if (c.faults.malformedJsonp) {
            // A malformed reply begins like valid JSONP but is cut before its closing parenthesis.
            EXPECT_TRUE(reply.body.starts_with("cb({")) << c.name;
            EXPECT_FALSE(reply.body.ends_with(")")) << c.name;
            EXPECT_LT(reply.body.size(), healthy.size()) << c.name;
        }
        // Another endpoint is untouched.
        EXPECT_EQ(Get(Https(kPlaylistSongs)).status, 200) << c.name;
    }
    // The search reply must come back byte for byte, so the same request gives the same body.
    simulator_->ClearFaults();
    EXPECT_EQ(Get(Https(kSearch)).body, healthy);
}

// Server-wide 500 hits the notice and playlist endpoints, the avatar's own 429 takes its place,
// and a stream still gets 200.
TEST_F(FaultTest, ServerWideEndpointFaultsSpareStreamsAndYieldToPerEndpointOnes) {
    simulator_->SetAllEndpointFaults({.errorStatus = 500});
    simulator_->SetEndpointFaults(Endpoint::kAvatar, {.errorStatus = 429});
    EXPECT_EQ(Get(Http("/notice.html")).status, 500);
    EXPECT_EQ(Get(Https(kPlaylistSongs)).status, 500);
    EXPECT_EQ(Get(Http("/headimg_dl?bs=1")).status, 429);
    const Song& song = simulator_->GetCatalogue().Songs()[0];
    EXPECT_EQ(Get(Http(simulator_->StreamTarget(1, song.mid, "7", "1"))).status, 200);
}

TEST_F(FaultTest, SlowFirstByteDelaysTheReplyAndCanOutlastAClientLimit) {
    simulator_->SetEndpointFaults(Endpoint::kSongKey, {.firstByteDelayMs = 1500});
    const std::string target = "/base/fcgi-bin/fcg_music_express_mobile3.fcg?songmid=x";
    corvane::HttpRequest impatient;
    impatient.url = Http(target);
    // Both client limits are 1000 ms, under the 1500 ms first-byte delay, so the request cannot
    // complete.
    impatient.timeouts = {1000, 1000};
    EXPECT_FALSE(corvane::SendHttpRequest(impatient).completed);

    // The fixture's Get allows 5000 ms, so the same delay is waited out and the reply still
    // arrives.
    const auto start = Clock::now();
    EXPECT_EQ(Get(Http(target)).status, 200);
    EXPECT_GE(MillisecondsSince(start), 1500);
}

// url_ and other_ are two streams of one song that differ only in StreamTarget's first argument;
// the tests key stream faults by name_, and only url_ is affected.
class StreamFaultTest : public SimulatorTest {
protected:
    void SetUp() override {
        SimulatorTest::SetUp();
        song_ = &simulator_->GetCatalogue().Songs()[0];  // offers every quality
        name_ = "M800" + song_->mid + ".mp3";
        url_ = Http(simulator_->StreamTarget(2, song_->mid, "1700000000001", "1"));
        other_ = Http(simulator_->StreamTarget(1, song_->mid, "1700000000001", "1"));
        // expected_ holds the whole body the tests compare against: StreamSize() bytes, 300000
        // with this suite's options, from offset 0 for name_.
        expected_.resize(simulator_->StreamSize());
        FillServedBytes(name_, expected_.size(), 0, expected_.data(), expected_.size());
    }

    const Song* song_ = nullptr;
    std::string name_;
    std::string url_;
    std::string other_;  // another stream of the same song
    std::string expected_;
};

TEST_F(StreamFaultTest, RangeFaults) {
    // With ignoreRange, a request for 100 bytes gets 200 and all 300000, while other_ still
    // answers the same Range with 206.
    simulator_->SetStreamFaults(name_, {.ignoreRange = true});
    const corvane::HttpResponse ignored = Get(url_, {"Range: bytes=100-199"});
    EXPECT_EQ(ignored.status, 200);
    EXPECT_TRUE(ignored.body == expected_);
    EXPECT_EQ(Get(other_, {"Range: bytes=100-199"}).status, 206);

    simulator_->SetStreamFaults(name_, {.wrongContentRange = true});
    const corvane::HttpResponse wrong = Get(url_, {"Range: bytes=100-199"});
    EXPECT_EQ(wrong.status, 206);
    // The status stays 206 but the header no longer reads the true range: bytes 100 to 199 of a
    // 300000-byte stream.
    EXPECT_NE(HeaderOf(wrong, "Content-Range"), "bytes 100-199/300000");
}

TEST_F(StreamFaultTest, CutNoLengthAndEmptyReplies) {
    // The body stops after 5000 bytes, so the client reports an incomplete reply whose bytes still
    // match the first 5000 expected.
    simulator_->SetStreamFaults(name_, {.cutAfterBytes = 5000});
    const corvane::HttpResponse cut = Get(url_);
    EXPECT_FALSE(cut.completed);
    EXPECT_EQ(cut.body.size(), 5000u);
    EXPECT_TRUE(cut.body == expected_.substr(0, 5000));

    // With no Content-Length, HeaderOf returns empty, yet the reply still completes with the full
    // body.
    simulator_->SetStreamFaults(name_, {.noContentLength = true});
    const corvane::HttpResponse chunked = Get(url_);
    EXPECT_TRUE(chunked.completed);
    EXPECT_EQ(HeaderOf(chunked, "Content-Length"), "");
    EXPECT_TRUE(chunked.body == expected_);

    simulator_->SetStreamFaults(name_, {.emptyReply = true});
    const corvane::HttpResponse empty = Get(url_);
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(empty.body, "");
}

TEST_F(StreamFaultTest, ErrorStatusesForOneStreamOrAll) {
    for (const int status : {403, 429, 500}) {
        simulator_->SetStreamFaults(name_, {.errorStatus = status});
        EXPECT_EQ(Get(url_).status, status);
        EXPECT_EQ(Get(other_).status, 200);
    }
    // Clearing first removes the per-stream 500 left by the loop, so only the server-wide fault
    // acts on url_.
    simulator_->ClearFaults();
    simulator_->SetAllStreamFaults({.errorStatus = 429});
    EXPECT_EQ(Get(url_).status, 429);
    EXPECT_EQ(Get(other_).status, 429);
    // Server-wide stream faults leave ordinary endpoints alone.
    EXPECT_EQ(Get(Http("/notice.html")).status, 200);
}

TEST_F(StreamFaultTest, RateLimitAndSlowFirstByteStretchTheReply) {
    simulator_->SetStreamFaults(name_, {.rateLimitBytesPerSecond = 200000});
    auto start = Clock::now();
    const corvane::HttpResponse limited = Get(url_, {"Range: bytes=0-99999"});
    EXPECT_TRUE(limited.body == expected_.substr(0, 100000));
    // The bound is 400 ms, under the 500 ms that 100000 bytes at this rate work out to.
    EXPECT_GE(MillisecondsSince(start), 400);  // 100000 bytes at 200000 a second

    // This replaces the rate limit, and the range is only 10 bytes, so nearly all the time
    // measured is the 600 ms delay.
    simulator_->SetStreamFaults(name_, {.firstByteDelayMs = 600});
    start = Clock::now();
    EXPECT_EQ(Get(url_, {"Range: bytes=0-9"}).status, 206);
    EXPECT_GE(MillisecondsSince(start), 600);
}

}  // namespace
}  // namespace vesk_sim::testing

namespace vesk_sim::testing {
namespace {

TEST_F(StreamFaultTest, ProgramFaultOptionsSwitchTheSameFaults) {
    struct Case {
        FaultOption option;
        bool understood;
    };
    // Accepted places are an endpoint name, "endpoints", "stream" and a stream file name. The
    // rejected cases pair a place with a fault it does not take, name an unknown place, or give
    // the values "rate=fast", "99" or "slow".
    const Case cases[] = {
        {{"search", "500"}, true},           {{"endpoints", "malformed"}, true},
        {{"stream", "cut=10"}, true},        {{"M800x.mp3", "ignore-range"}, true},
        {{"search", "ignore-range"}, false}, {{"nowhere", "500"}, false},
        {{"stream", "malformed"}, false},    {{"stream", "rate=fast"}, false},
        {{"search", "99"}, false},           {{"search", "slow"}, false},
    };
    for (const Case& c : cases) {
        // The understood options pile up on the simulator, and the checks below depend on them.
        EXPECT_EQ(ApplyFault(*simulator_, c.option), c.understood)
            << c.option.where << ":" << c.option.what;
    }
    // The search fault wins over the server-wide malformed fault, as the per-endpoint one did in
    // the earlier test.
    EXPECT_EQ(Get(Https("/soso/fcgi-bin/client_search_cp?w=a")).status, 500);
    EXPECT_FALSE(Get(Http("/notice.html")).body.ends_with("</html>"));  // malformed: cut short
    // The "stream" cut=10 option applies to every stream, so url_ stops after 10 bytes.
    EXPECT_EQ(Get(url_).body.size(), 10u);

    simulator_->ClearFaults();
    // After clearing, the fault is set by the stream's own name, so only url_ gets the wrong
    // Content-Range and other_ keeps "bytes 0-9/300000".
    ASSERT_TRUE(ApplyFault(*simulator_, {name_, "wrong-range"}));
    EXPECT_NE(HeaderOf(Get(url_, {"Range: bytes=0-9"}), "Content-Range"), "bytes 0-9/300000");
    EXPECT_EQ(HeaderOf(Get(other_, {"Range: bytes=0-9"}), "Content-Range"), "bytes 0-9/300000");
}

}  // namespace
}  // namespace vesk_sim::testing
