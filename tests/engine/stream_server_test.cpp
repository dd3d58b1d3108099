#include <string>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "engine/stream_test_server.h"
#include "stream_server.h"

namespace {

struct Reply {
    long status = 0;
    std::string headers;
    std::string body;
    CURLcode code = CURLE_OK;
};

size_t Append(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

Reply Fetch(const std::string& url, const std::string& range) {
    Reply reply;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_slist* headers = nullptr;
    if (!range.empty()) {
        headers = curl_slist_append(headers, ("Range:" + range).c_str());
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Append);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
    reply.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return reply;
}

std::string StreamBytes(const std::string& name, uint64_t offset, size_t length) {
    std::string bytes(length, '\0');
    vesk_sim::FillStreamBytes(name, offset, bytes.data(), length);
    return bytes;
}

TEST(StreamContent, AnyPieceEqualsTheSameBytesOfTheWhole) {
    const std::string whole = StreamBytes("a", 0, 1000);
    EXPECT_EQ(StreamBytes("a", 3, 17), whole.substr(3, 17));
    EXPECT_EQ(StreamBytes("a", 999, 1), whole.substr(999, 1));
    EXPECT_NE(StreamBytes("b", 0, 1000), whole);
    EXPECT_EQ(vesk_sim::StreamSha256("", 0),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(StreamServing, RangesAreAnsweredExactly) {
    corvane::testing::StreamTestServer server;
    const std::string url = server.Url("s", 1000);
    struct Case {
        const char* range;
        long status;
        const char* contentRange;  // nullptr: none
        uint64_t first;
        size_t length;
    };
    const Case cases[] = {
        {"", 200, nullptr, 0, 1000},
        {"bytes=0-99", 206, "bytes 0-99/1000", 0, 100},
        {"bytes=990-1000", 206, "bytes 990-999/1000", 990, 10},  // a last offset at the total
        {"bytes=900-", 206, "bytes 900-999/1000", 900, 100},
        {"bytes=-5", 206, "bytes 995-999/1000", 995, 5},
        {"bytes=1000-1001", 416, "bytes */1000", 0, 0},
        {"bytes=0-1,5-6", 200, nullptr, 0, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        const Reply reply = Fetch(url, c.range);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_NE(reply.headers.find("ETag: \""), std::string::npos);
        if (c.contentRange != nullptr) {
            EXPECT_NE(reply.headers.find(std::string("Content-Range: ") + c.contentRange),
                      std::string::npos)
                << reply.headers;
        } else {
            EXPECT_EQ(reply.headers.find("Content-Range"), std::string::npos);
        }
        EXPECT_EQ(reply.body, StreamBytes("s", c.first, c.length));
    }
}

TEST(StreamServing, FaultsChangeTheReplyAsNamed) {
    corvane::testing::StreamTestServer server;
    vesk_sim::StreamFaults faults;
    server.SetFaults([&](const httplib::Request&) { return faults; });
    const std::string url = server.Url("f", 200000);

    faults = {};
    faults.ignoreRange = true;
    Reply reply = Fetch(url, "bytes=10-19");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body.size(), 200000u);

    faults = {};
    faults.wrongContentRange = true;
    reply = Fetch(url, "bytes=10-19");
    EXPECT_NE(reply.headers.find("Content-Range: bytes 1048586-1048595/200000"), std::string::npos);
    EXPECT_EQ(reply.body, StreamBytes("f", 10, 10));

    faults = {};
    faults.cutAfterBytes = 70000;
    reply = Fetch(url, "");
    EXPECT_EQ(reply.code, CURLE_PARTIAL_FILE);
    EXPECT_EQ(reply.body, StreamBytes("f", 0, 70000));

    faults = {};
    faults.errorStatus = 403;
    reply = Fetch(url, "bytes=0-9");
    EXPECT_EQ(reply.status, 403);
    EXPECT_NE(reply.body, StreamBytes("f", 0, reply.body.size()));

    faults = {};
    faults.noContentLength = true;
    reply = Fetch(url, "");
    EXPECT_EQ(reply.headers.find("Content-Length"), std::string::npos);
    EXPECT_NE(reply.headers.find("Transfer-Encoding: chunked"), std::string::npos);
    EXPECT_EQ(reply.body, StreamBytes("f", 0, 200000));

    faults = {};
    faults.emptyReply = true;
    reply = Fetch(url, "bytes=0-9");
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body.empty());
}

}  // namespace
