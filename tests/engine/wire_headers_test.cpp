#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "download/engine/multi_task_downloader.h"
#include "engine/download_probe.h"
#include "platform/paths.h"
#include "stream_server.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

// A bare HTTP server that keeps the exact bytes of every request head and serves a 500-byte
// stream, one connection at a time, closing each after its reply.
class RawRecordingServer {
public:
    static constexpr int kSize = 500;

    RawRecordingServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 16);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~RawRecordingServer() {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }

    [[nodiscard]] std::string Url() const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/s/song.flac";
    }
    [[nodiscard]] std::vector<std::string> Heads() {
        std::lock_guard guard(mutex_);
        return heads_;
    }

private:
    void Run() {
        while (!stopping_) {
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0) {
                continue;
            }
            std::string head;
            char buffer[4096];
            while (head.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    break;
                }
                head.append(buffer, static_cast<size_t>(n));
            }
            {
                std::lock_guard guard(mutex_);
                heads_.push_back(head);
            }
            std::string body(kSize, '\0');
            vesk_sim::FillStreamBytes("song", 0, body.data(), body.size());
            std::string reply =
                head.find("Range:") != std::string::npos
                    ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-499/500\r\n"
                    : "HTTP/1.1 200 OK\r\n";
            reply += "Content-Length: 500\r\nConnection: close\r\n\r\n" + body;
            ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(connection);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> heads_;
};

// The header lines after the request line and before Host, which libcurl places first.
std::vector<std::string> HeaderLines(const std::string& head) {
    std::vector<std::string> lines;
    size_t start = head.find("\r\n") + 2;
    while (true) {
        const size_t end = head.find("\r\n", start);
        if (end == std::string::npos || end == start) {
            break;
        }
        const std::string line = head.substr(start, end - start);
        if (!line.starts_with("Host:")) {
            lines.push_back(line);
        }
        start = end + 2;
    }
    return lines;
}

TEST(EngineWire, SizeAndBlockRequestsCarryExactlyTheHeaderBlock) {
    testing::TempFolder folder;
    RawRecordingServer server;
    MultiTaskDownloader engine;
    std::string destination = InternalPath(folder.Path() / "song.flac");
    testing::DownloadProbe probe;
    ASSERT_EQ(engine.CreateTask(server.Url(), destination, 3, probe.Callback(), true), 1);
    EXPECT_EQ(probe.WaitForFinal().status, 0);

    const std::vector<std::string> block = {
        "Accept: */*",
        "Accept-Language: zh-cn",
        "Accept-Encoding: gzip, deflate",
        "User-Agent: Mozilla/4.0(compatible; MSIE 6.0; Windows NT 5.0; MyIE2; .NET CLR 1.1.4322)",
    };
    std::vector<std::string> withRange = block;
    withRange.push_back("Range:bytes=0-500");
    const std::vector<std::string> heads = server.Heads();
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_TRUE(heads[0].starts_with("GET /s/song.flac HTTP/1.1\r\n"));
    EXPECT_EQ(HeaderLines(heads[0]), block);
    EXPECT_EQ(HeaderLines(heads[1]), withRange);
    EXPECT_EQ(testing::FileSha256(NativePath(destination)),
              vesk_sim::StreamSha256("song", RawRecordingServer::kSize));
}

}  // namespace
}  // namespace corvane
