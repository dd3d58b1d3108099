/*
 * Makes a fresh test authority and server certificate, writes the authority's PEM to test-ca.pem
 * in caFolder, and serves HTTPS on a loopback port from a background thread. Every GET first
 * records its Cookie and Authorization values under a mutex and then goes to the test's handler.
 * If certificate making fails, the constructor returns without a server, and Running() reports
 * false. The destructor stops the server and joins its thread.
 */
#pragma once

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "test_certificates.h"

namespace corvane::testing {

// An HTTPS server on loopback with a fresh test authority, whose replies the test writes with
// cpp-httplib's own request and reply types. It records the Cookie and Authorization lines
// every request carried, so a test sees what credentials reached it.
class TlsTestServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // caFolder: where the authority's certificate is written (CaFile()).
    TlsTestServer(const std::filesystem::path& caFolder, Handler handler) {
        // The error text is dropped; callers check Running() instead.
        std::string error;
        certificates_ = vesk_sim::MakeTestCertificates(error);
        if (!certificates_) {
            return;
        }
        caFile_ = caFolder / "test-ca.pem";
        std::ofstream(caFile_, std::ios::binary)
            << vesk_sim::CertificatePem(certificates_->caCertificate.get());
        server_ = std::make_unique<httplib::SSLServer>(certificates_->serverCertificate.get(),
                                                       certificates_->serverKey.get());
        // The ".*" pattern sends every GET path to one lambda; a missing header records as an
        // empty half of "cookie|authorization".
        server_->Get(".*", [this, handler = std::move(handler)](const httplib::Request& request,
                                                                httplib::Response& response) {
            {
                // The lock covers only the append, so the handler runs unlocked.
                std::lock_guard lock(mutex_);
                credentials_.push_back(request.get_header_value("Cookie") + "|" +
                                       request.get_header_value("Authorization"));
            }
            handler(request, response);
        });
        // The port is chosen by the system; Running() needs it above zero.
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // At most 500 waits of 2 ms each, about one second, for the listening loop to start before
        // the constructor returns.
        for (int wait = 0; wait < 500 && !server_->is_running(); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    ~TlsTestServer() {
        // stop ends listen_after_bind so the join can finish; without a server there is nothing to
        // stop.
        if (server_) {
            server_->stop();
        }
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    [[nodiscard]] bool Running() const { return server_ && port_ > 0; }
    [[nodiscard]] std::string Base() const { return "https://127.0.0.1:" + std::to_string(port_); }
    [[nodiscard]] std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
    [[nodiscard]] const std::filesystem::path& CaFile() const { return caFile_; }

    // "cookie|authorization" of every request, in order.
    [[nodiscard]] std::vector<std::string> Credentials() const {
        // A copy is returned, so the caller can read it while the server thread keeps appending.
        std::lock_guard lock(mutex_);
        return credentials_;
    }

private:
    std::unique_ptr<vesk_sim::TestCertificates> certificates_;
    std::filesystem::path caFile_;
    std::unique_ptr<httplib::SSLServer> server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> credentials_;
};

}  // namespace corvane::testing
