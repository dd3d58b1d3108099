/*
 * Checks that the engine refuses an HTTPS server whose certificate it cannot verify, and downloads
 * from the same server once the signing authority's certificate is given as extraCaFile.
 * TlsStreamServer runs a cpp-httplib SSL server on a background thread for as long as the object
 * lives. It serves stream bytes chosen by the name in the path and the size in the query. The test
 * writes the authority's PEM to a temporary file and gives the same URL to two engines, one with
 * that file and one without. The trusting engine's result is compared by SHA-256 with the expected
 * stream.
 */
#include <fstream>
#include <memory>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "download/engine/multi_task_downloader.h"
#include "engine/download_probe.h"
#include "platform/paths.h"
#include "stream_server.h"
#include "support/temp_folder.h"
#include "test_certificates.h"

namespace corvane {
namespace {

// An HTTPS stream server whose certificate is signed by a throw-away authority.
class TlsStreamServer {
public:
    // The route is registered before binding, the listen loop runs on thread_, and the constructor
    // spins until the server reports running, so Url is usable as soon as construction ends.
    explicit TlsStreamServer(const vesk_sim::TestCertificates& certificates)
        : server_(certificates.serverCertificate.get(), certificates.serverKey.get()) {
        server_.Get(R"(/s/([^/]+))",
                    [](const httplib::Request& request, httplib::Response& response) {
                        vesk_sim::ServeStream(request, response, request.matches[1].str(),
                                              std::stoull(request.get_param_value("size")), {});
                    });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {
            std::this_thread::yield();
        }
    }
    // Stopping first ends listen_after_bind, so the join that follows can return.
    ~TlsStreamServer() {
        server_.stop();
        thread_.join();
    }
    [[nodiscard]] std::string Url(const std::string& name, uint64_t size) const {
        return "https://127.0.0.1:" + std::to_string(port_) + "/s/" + name +
               "?size=" + std::to_string(size);
    }

private:
    httplib::SSLServer server_;
    // This is filled in by the constructor body from bind_to_any_port.
    int port_ = 0;
    std::thread thread_;
};

TEST(EngineHttps, TheServerIsTrustedOnlyThroughTheExtraCaFile) {
    std::string error;
    const auto certificates = vesk_sim::MakeTestCertificates(error);
    ASSERT_TRUE(certificates) << error;
    testing::TempFolder folder;
    const auto caFile = folder.Path() / "ca.pem";
    std::ofstream(caFile) << vesk_sim::CertificatePem(certificates->caCertificate.get());
    TlsStreamServer server(*certificates);
    const int64_t size = 2 * BLOCK_SIZE + 9;

    MultiTaskDownloader untrusting;
    std::string refused = InternalPath(folder.Path() / "refused.flac");
    // Without the authority, the test expects creation itself to fail with -1, so no progress
    // callback is given.
    EXPECT_EQ(untrusting.CreateTask(server.Url("tls", size), refused, 2, nullptr, true), -1);

    EngineOptions options;
    // The native path string goes straight into the options, with no InternalPath conversion.
    options.extraCaFile = caFile.string();
    MultiTaskDownloader trusting(options);
    std::string destination = InternalPath(folder.Path() / "tls.flac");
    testing::DownloadProbe probe;
    // The trusting engine is separate, so its first task is again number 1.
    ASSERT_EQ(trusting.CreateTask(server.Url("tls", size), destination, 2, probe.Callback(), true),
              1);
    EXPECT_EQ(probe.WaitForFinal().status, 0);
    EXPECT_EQ(testing::FileSha256(NativePath(destination)), vesk_sim::StreamSha256("tls", size));
}

}  // namespace
}  // namespace corvane
