/*
 * Checks the exact request lines and headers the download engine sends, using a raw local server
 * that records every request head. The server answers each request with the same 500-byte
 * simulated stream: 206 with a fixed whole-file Content-Range when the request has a Range header,
 * 200 otherwise. The test runs one task to completion, compares each recorded request's header
 * lines, in order, with the expected block, and then compares the written file's hash with the
 * stream's.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "download/engine/multi_task_downloader.h"
#include "engine/download_probe.h"
#include "platform/paths.h"
#include "stream_server.h"
#include "support/raw_http_server.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

constexpr int kSize = 500;

// The 500-byte stream, whole or as the one range the engine asks for, each reply closing its
// connection.
std::string StreamReply(const std::string& request) {
    std::string body(kSize, '\0');
    vesk_sim::FillStreamBytes("song", 0, body.data(), body.size());
    // Only the substring "Range:" is tested, so any ranged request gets the same 0-499/500 answer
    // whatever range it named.
    std::string reply = request.find("Range:") != std::string::npos
                            ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-499/500\r\n"
                            : "HTTP/1.1 200 OK\r\n";
    return reply + "Content-Length: 500\r\nConnection: close\r\n\r\n" + body;
}

TEST(EngineWire, SizeAndBlockRequestsCarryExactlyTheHeaderBlock) {
    testing::TempFolder folder;
    testing::RawHttpServer server(StreamReply);
    MultiTaskDownloader engine;
    std::string destination = InternalPath(folder.Path() / "song.flac");
    testing::DownloadProbe probe;
    ASSERT_EQ(
        engine.CreateTask(server.Base() + "/s/song.flac", destination, 3, probe.Callback(), true),
        1);
    EXPECT_EQ(probe.WaitForFinal().status, 0);

    // These lines must appear in exactly this order, with nothing added or left out.
    const std::vector<std::string> block = {
        "Accept: */*",
        "Accept-Language: zh-cn",
        "Accept-Encoding: gzip, deflate",
        "User-Agent: Mozilla/4.0(compatible; MSIE 6.0; Windows NT 5.0; MyIE2; .NET CLR 1.1.4322)",
    };
    std::vector<std::string> withRange = block;
    // The block request's line is matched as sent, with no space after the colon.
    withRange.push_back("Range:bytes=0-500");
    const std::vector<std::string> heads = server.Requests();
    // Exactly two requests are expected, the size request and then one block request for the whole
    // file; a retry or an extra block would fail here.
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_TRUE(heads[0].starts_with("GET /s/song.flac HTTP/1.1\r\n"));
    EXPECT_EQ(testing::SentHeaderLines(heads[0]), block);
    EXPECT_EQ(testing::SentHeaderLines(heads[1]), withRange);
    // The hash confirms the 206 body landed whole in the destination file.
    EXPECT_EQ(testing::FileSha256(NativePath(destination)), vesk_sim::StreamSha256("song", kSize));
}

}  // namespace
}  // namespace corvane
