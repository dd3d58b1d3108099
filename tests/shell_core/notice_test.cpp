/*
 * Tests CheckNotice against a real HTTP server on loopback. NoticeServer serves whatever page
 * SetPage last stored, and PlainGet fetches it. CheckNotice receives that fetch function together
 * with the URL. The cases show that the version and download address come from the first matching
 * tag pair, kept as written. Status text appears only when a version is found, and it uses one
 * text for an exact match of 1.7 and another for anything else. IsWebAddress is tested on its own
 * with a table of addresses.
 */
#include "app/notice.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "platform/code_page.h"

namespace corvane {
namespace {

// A notice page served over loopback on an ephemeral port, read with a plain client.
class NoticeServer {
public:
    NoticeServer() {
        server_.Get("/notice.html", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(page_, "text/html; charset=utf-8");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {  // stopping before the loop runs would hang it
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // stop must come before join, or join would wait on a loop that never returns.
    ~NoticeServer() {
        server_.stop();
        thread_.join();
    }

    void SetPage(std::string utf8Page) { page_ = std::move(utf8Page); }
    [[nodiscard]] std::string Url() const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/notice.html";
    }

private:
    httplib::Server server_;
    std::string page_;
    int port_ = 0;
    std::thread thread_;
};

std::optional<std::string> PlainGet(const std::string& url) {
    const std::string prefix = "http://";
    const std::string rest = url.substr(prefix.size());
    const size_t slash = rest.find('/');
    httplib::Client client("http://" + rest.substr(0, slash));
    // The two-second connection timeout keeps the test with no server short.
    client.set_connection_timeout(2);
    const httplib::Result result = client.Get(rest.substr(slash));
    if (!result || result->status != 200) {
        return std::nullopt;
    }
    return result->body;
}

// Pages in UTF-8 as the server sends them; the expected texts are internal text.
struct NoticeCase {
    const char* name;
    std::string utf8Page;
    NoticeInfo expected;
    std::optional<std::string> status;
};

TEST(NoticeCheck, ReadsTheServedPage) {
    const std::string same = "版本：1.7 最新：1.7";
    const std::string update = "版本：1.7 最新：点击更新";
    const auto u8 = [](const char* internal) { return GbkToUtf8(internal); };
    // Version comparison is plain string equality against "1.7": a higher version, a lower version
    // and " 1.7" with a space all get the update text. A missing closing tag yields nothing. An
    // address without a version still yields the address but no status.
    const NoticeCase cases[] = {
        {"same version",
         u8("公告[软件版本]1.7[/软件版本][软件下载地址1]https://a.example/x[/软件下载地址1]"),
         {"1.7", "https://a.example/x"},
         same},
        {"higher version", u8("[软件版本]1.8[/软件版本]"), {"1.8", ""}, update},
        {"lower version", u8("[软件版本]1.6[/软件版本]"), {"1.6", ""}, update},
        {"leading space differs", u8("[软件版本] 1.7[/软件版本]"), {" 1.7", ""}, update},
        {"first tags win",
         u8("[软件版本]1.7[/软件版本][软件版本]2.0[/软件版本]"
            "[软件下载地址1]http://one[/软件下载地址1][软件下载地址1]http://two[/软件下载地址1]"),
         {"1.7", "http://one"},
         same},
        {"doubled opening tag",
         u8("[软件版本][软件版本]1.7[/软件版本]"),
         {"[软件版本]1.7", ""},
         update},
        {"no closing tag", u8("[软件版本]1.7"), {"", ""}, std::nullopt},
        {"no tags", u8("<html>nothing here</html>"), {"", ""}, std::nullopt},
        {"address without version",
         u8("[软件下载地址1]http://x[/软件下载地址1]"),
         {"", "http://x"},
         std::nullopt},
        {"empty page", "", {"", ""}, std::nullopt},
    };
    // One server serves every case in turn, with the page swapped between requests.
    NoticeServer server;
    for (const NoticeCase& c : cases) {
        server.SetPage(c.utf8Page);
        const NoticeResult result = CheckNotice(PlainGet, server.Url());
        EXPECT_EQ(result.notice.latestVersion, c.expected.latestVersion) << c.name;
        EXPECT_EQ(result.notice.updateUrl, c.expected.updateUrl) << c.name;
        EXPECT_EQ(result.statusText, c.status) << c.name;
    }
}

TEST(NoticeCheck, NoServerLeavesEverythingEmpty) {
    std::string url;
    {
        // The server is destroyed inside this block, so its port no longer answers and PlainGet
        // returns nullopt.
        NoticeServer gone;
        url = gone.Url();
    }
    const NoticeResult result = CheckNotice(PlainGet, url);
    EXPECT_EQ(result.notice.latestVersion, "");
    EXPECT_EQ(result.notice.updateUrl, "");
    EXPECT_FALSE(result.statusText.has_value());
}

TEST(NoticeCheck, OnlyWebAddressesAreOpened) {
    const std::pair<const char*, bool> cases[] = {
        {"http://example.com/a", true},
        {"HTTPS://example.com", true},
        {"https://", false},
        {"", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"httpx://example.com", false},
        {" http://example.com", false},
    };
    for (const auto& [address, allowed] : cases) {
        EXPECT_EQ(IsWebAddress(address), allowed) << address;
    }
}

}  // namespace
}  // namespace corvane
