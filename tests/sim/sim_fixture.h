/*
 * One Simulator is shared by every test in a suite: it is created and started in SetUpTestSuite
 * with 300000-byte streams and deleted in TearDownTestSuite. Each test's SetUp clears the faults
 * and recorded requests that earlier tests left on it. Tests reach it through Get, which builds
 * URLs from Http or Https, and read reply headers back with HeaderOf.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/http_transport.h"
#include "simulator.h"

namespace vesk_sim::testing {

// One simulator for a whole test suite, with small streams, and a plain client for it.
class SimulatorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SimulatorOptions options;
        options.streamSize = 300000;
        simulator_ = new Simulator(options);
        std::string error;
        ASSERT_TRUE(simulator_->Start(error)) << error;
    }
    static void TearDownTestSuite() {
        delete simulator_;
        simulator_ = nullptr;
    }
    void SetUp() override {
        simulator_->ClearFaults();
        simulator_->ClearRequests();
    }

    static corvane::HttpResponse Get(const std::string& url,
                                     std::vector<std::string> headerLines = {}) {
        corvane::HttpRequest request;
        request.url = url;
        request.headerLines = std::move(headerLines);
        request.extraCaFile = simulator_->CaFile().string();
        request.followRedirects = false;
        request.timeouts = {5000, 5000};
        return corvane::SendHttpRequest(request);
    }

    static std::string Http(const std::string& target) { return simulator_->HttpBase() + target; }
    static std::string Https(const std::string& target) { return simulator_->HttpsBase() + target; }

    // The value of a reply header, empty when absent.
    static std::string HeaderOf(const corvane::HttpResponse& response, const std::string& name) {
        // The key starts with CRLF, so the status line never matches and only whole header names
        // are found. When the header is the last line, the second find returns npos and substr
        // takes the rest of the block.
        const std::string key = "\r\n" + name + ": ";
        const size_t at = response.headerBlock.find(key);
        if (at == std::string::npos) {
            return {};
        }
        const size_t start = at + key.size();
        return response.headerBlock.substr(start, response.headerBlock.find("\r\n", start) - start);
    }

    static Simulator* simulator_;
};
inline Simulator* SimulatorTest::simulator_ = nullptr;

}  // namespace vesk_sim::testing
