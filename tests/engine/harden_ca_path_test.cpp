// A program installed in a folder with Chinese characters in its name still downloads over
// HTTPS: the configured authority file reaches the engine as the native path it is.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <thread>

#include "app/service_hosts.h"
#include "download/engine/multi_task_downloader.h"
#include "engine/download_probe.h"
#include "platform/ini_profile.h"
#include "platform/paths.h"
#include "stream_server.h"
#include "support/temp_folder.h"
#include "test_certificates.h"

namespace corvane {
namespace {

// The server is signed by a throw-away authority, so the download below can only succeed if the
// engine trusts that authority through the cafile entry read from a profile inside a folder with a
// non-ASCII name.
TEST(HardenCaPath, ProgramFolderWithChineseCharactersDownloadsOverHttps) {
    std::string error;
    const auto certificates = vesk_sim::MakeTestCertificates(error);
    ASSERT_TRUE(certificates) << error;
    httplib::SSLServer server(certificates->serverCertificate.get(), certificates->serverKey.get());
    // The path captures the stream name, and the query gives its size, so the served bytes can
    // later be compared with vesk_sim::StreamSha256 for the same name and size.
    server.Get(R"(/s/([^/]+))", [](const httplib::Request& request, httplib::Response& response) {
        vesk_sim::ServeStream(request, response, request.matches[1].str(),
                              std::stoull(request.get_param_value("size")), {});
    });
    // Binding before the listening thread starts makes the port known here, so the URL can be
    // built without waiting on that thread.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread listening([&] { server.listen_after_bind(); });
    // Stop is declared after the thread, so it is destroyed first on every exit, including an
    // early return from a failed ASSERT; destroying a still-joinable std::thread would call
    // std::terminate.
    struct Stop {
        httplib::SSLServer& server;
        std::thread& thread;
        ~Stop() {
            server.stop();
            thread.join();
        }
    } stop{server, listening};
    while (!server.is_running()) {
        std::this_thread::yield();
    }

    testing::TempFolder folder;
    // The u8 literals give the folder two non-ASCII levels, and ca.pem is written under them in
    // the data subfolder.
    const std::filesystem::path program = folder.Path() / u8"程序" / u8"张三的音乐";
    std::filesystem::create_directories(program / "data");
    std::ofstream(program / "data" / "ca.pem")
        << vesk_sim::CertificatePem(certificates->caCertificate.get());
    const std::string programFolder = InternalPath(program);
    // The cafile value is relative, so LoadServiceHosts has to resolve it against the program
    // folder; the exists check fails if the result is not a real native path.
    ASSERT_TRUE(WriteProfileString(programFolder + "\\data\\musicsetting.ini", "hosts", "cafile",
                                   "data\\ca.pem"));
    const ServiceHosts hosts = LoadServiceHosts(programFolder);
    ASSERT_TRUE(std::filesystem::exists(hosts.extraCaFile)) << hosts.extraCaFile;

    // The CA file from the profile is the engine's only extra trust, and 2 * BLOCK_SIZE + 5 bytes
    // spans three blocks for two threads.
    MultiTaskDownloader engine(EngineOptions{.extraCaFile = hosts.extraCaFile});
    const int64_t size = 2 * BLOCK_SIZE + 5;
    std::string destination = programFolder + "\\song.flac";
    testing::DownloadProbe probe;
    const std::string url =
        "https://127.0.0.1:" + std::to_string(port) + "/s/ca?size=" + std::to_string(size);
    // A fresh engine numbers its first task 1, and true starts it at once.
    ASSERT_EQ(engine.CreateTask(url, destination, 2, probe.Callback(), true), 1);
    EXPECT_EQ(probe.WaitForFinal().status, 0);
    // The destination is converted back with NativePath before it is read for hashing.
    EXPECT_EQ(testing::FileSha256(NativePath(destination)), vesk_sim::StreamSha256("ca", size));
}

}  // namespace
}  // namespace corvane
