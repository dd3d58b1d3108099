// Several threads send requests at once through one shared cookie store.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/cookie_store.h"
#include "platform/http_transport.h"
#include "support/raw_http_server.h"

namespace corvane {
namespace {

TEST(TransportThreads, ConcurrentRequestsShareTheStoreSafely) {
    testing::RawHttpServer server([](const std::string& request) {
        // Each request sets a cookie named after its path.
        const size_t start = request.find(' ') + 2;
        const std::string name = request.substr(start, request.find(' ', start) - start);
        return "HTTP/1.1 200 OK\r\nSet-Cookie: " + name +
               "=1; Max-Age=60\r\nContent-Length: " + std::to_string(name.size()) +
               "\r\nConnection: close\r\n\r\n" + name;
    });
    CookieStore store;
    constexpr int kThreads = 4;
    constexpr int kRequestsEach = 5;
    std::vector<std::thread> threads;
    // Each thread counts into its own slot, so the counters need no lock.
    std::vector<int> wrongBodies(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRequestsEach; ++i) {
                // Names such as c2x4 are unique across threads, so every request adds a distinct
                // cookie.
                const std::string name = "c" + std::to_string(t) + "x" + std::to_string(i);
                HttpRequest request;
                request.url = server.Base() + "/" + name;
                request.cookieStore = &store;
                // A mismatched body would show replies crossed between threads.
                if (SendHttpRequest(request).body != name) {
                    ++wrongBodies[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrongBodies, std::vector<int>(kThreads, 0));
    // 4 threads times 5 requests gives 20 cookies; a lost update in the shared store would leave
    // fewer.
    EXPECT_EQ(store.AllCookies().size(), size_t{kThreads * kRequestsEach});
}

}  // namespace
}  // namespace corvane
