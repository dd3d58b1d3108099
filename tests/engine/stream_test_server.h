#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "stream_server.h"

namespace corvane::testing {

// A loopback HTTP server on an ephemeral port that serves simulator streams at
// /s/<name>?size=<bytes>, with the faults a test chooses per request.
class StreamTestServer {
public:
    using FaultPolicy = std::function<vesk_sim::StreamFaults(const httplib::Request&)>;

    // writeTimeoutMs: how long the server waits for a client that reads nothing (a paused
    // download) before it gives the connection up.
    explicit StreamTestServer(int writeTimeoutMs = 5000) {
        server_.set_write_timeout(writeTimeoutMs / 1000, (writeTimeoutMs % 1000) * 1000);
        server_.new_task_queue = [] { return new httplib::ThreadPool(200); };
        server_.Get(R"(/s/([^/]+))",
                    [this](const httplib::Request& request, httplib::Response& response) {
                        Serve(request, response);
                    });
        server_.Get(R"(/r/([^/]+))",
                    [](const httplib::Request& request, httplib::Response& response) {
                        response.set_redirect("/s/" + request.matches[1].str() +
                                              "?size=" + request.get_param_value("size"));
                    });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {
            std::this_thread::yield();
        }
    }
    ~StreamTestServer() {
        server_.stop();
        thread_.join();
    }

    [[nodiscard]] std::string Url(const std::string& name, uint64_t size) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/s/" + name +
               "?size=" + std::to_string(size);
    }

    // An address that redirects to Url(name, size).
    [[nodiscard]] std::string RedirectingUrl(const std::string& name, uint64_t size) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/r/" + name +
               "?size=" + std::to_string(size);
    }

    void SetFaults(FaultPolicy policy) {
        std::lock_guard guard(mutex_);
        policy_ = std::move(policy);
    }

    // Serves the stream named by name(request) instead of the one in the address.
    void SetStreamName(std::function<std::string(const httplib::Request&)> name) {
        std::lock_guard guard(mutex_);
        nameOf_ = std::move(name);
    }

    // Changes each reply after it is made, for faults the stream serving does not have.
    void SetReplyEditor(std::function<void(const httplib::Request&, httplib::Response&)> editor) {
        std::lock_guard guard(mutex_);
        editor_ = std::move(editor);
    }

    // The Range header of every request so far ("" for none), in arrival order.
    [[nodiscard]] std::vector<std::string> Ranges() const {
        std::lock_guard guard(mutex_);
        return ranges_;
    }
    // The If-Range header of every request so far ("" for none), in the same order.
    [[nodiscard]] std::vector<std::string> IfRanges() const {
        std::lock_guard guard(mutex_);
        return ifRanges_;
    }
    // The client port of every request so far: one port, one connection.
    [[nodiscard]] std::vector<int> ClientPorts() const {
        std::lock_guard guard(mutex_);
        return clientPorts_;
    }
    [[nodiscard]] int MaxInFlight() const { return maxInFlight_; }

private:
    void Serve(const httplib::Request& request, httplib::Response& response) {
        FaultPolicy policy;
        std::function<void(const httplib::Request&, httplib::Response&)> editor;
        std::string name = request.matches[1].str();
        {
            std::lock_guard guard(mutex_);
            ranges_.push_back(request.get_header_value("Range"));
            ifRanges_.push_back(request.get_header_value("If-Range"));
            clientPorts_.push_back(request.remote_port);
            policy = policy_;
            if (nameOf_) {
                name = nameOf_(request);
            }
            editor = editor_;
        }
        const int now = ++inFlight_;
        int seen = maxInFlight_;
        while (now > seen && !maxInFlight_.compare_exchange_weak(seen, now)) {
        }
        const vesk_sim::StreamFaults faults = policy ? policy(request) : vesk_sim::StreamFaults{};
        const uint64_t size = std::stoull(request.get_param_value("size"));
        vesk_sim::ServeStream(request, response, name, size, faults);
        if (editor) {
            editor(request, response);
        }
        --inFlight_;
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    FaultPolicy policy_;
    std::function<std::string(const httplib::Request&)> nameOf_;
    std::function<void(const httplib::Request&, httplib::Response&)> editor_;
    std::vector<std::string> ranges_;
    std::vector<std::string> ifRanges_;
    std::vector<int> clientPorts_;
    std::atomic<int> inFlight_{0};
    std::atomic<int> maxInFlight_{0};
};

}  // namespace corvane::testing
