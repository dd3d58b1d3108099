/*
 * Checks the simulator's stream content and its HTTP serving: any piece of a stream equals the
 * same slice of the whole, audio containers stay consistent across their seams, and a loopback
 * StreamTestServer answers ranges and injected faults as named. Fetch sends one libcurl GET with
 * an optional Range header and gathers status, raw header text and body into a Reply. The serving
 * tests compare each Reply with bytes built locally by StreamBytes or ServedBytes, so server and
 * generator must agree byte for byte.
 */
#include <string>

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "engine/stream_test_server.h"
#include "stream_server.h"

namespace {

// The outcome of one request: status stays 0 when no response arrived, headers holds every raw
// header line including the status line, and code is libcurl's transfer result, so a cut transfer
// shows in code rather than status.
struct Reply {
    long status = 0;
    std::string headers;
    std::string body;
    CURLcode code = CURLE_OK;
};

// Serves as both the libcurl write and header callback: appends size*count bytes to the
// std::string given as user data and returns that same count, since returning less makes libcurl
// abort the transfer with an error.
size_t Append(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

Reply Fetch(const std::string& url, const std::string& range) {
    Reply reply;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for its timeouts, which matters when transfers run on
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_slist* headers = nullptr;
    // An empty range sends no Range header, so the server answers with the whole stream; a null
    // list given to CURLOPT_HTTPHEADER adds no headers.
    if (!range.empty()) {
        headers = curl_slist_append(headers, ("Range:" + range).c_str());
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Append);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
    // The status is read even after a failed perform, so a transfer cut mid-body still reports the
    // status that arrived before the cut.
    reply.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    // The header list is freed only after perform, because libcurl reads it during the transfer.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return reply;
}

// Plain stream bytes for name from offset on, written into a zeroed buffer of exactly length
// bytes.
std::string StreamBytes(const std::string& name, uint64_t offset, size_t length) {
    std::string bytes(length, '\0');
    vesk_sim::FillStreamBytes(name, offset, bytes.data(), length);
    return bytes;
}

TEST(StreamContent, AnyPieceEqualsTheSameBytesOfTheWhole) {
    // A thousand bytes of stream "a" are the reference: a middle piece and the very last byte must
    // match the same slices, so content depends only on name and position, and another name must
    // give other bytes.
    const std::string whole = StreamBytes("a", 0, 1000);
    EXPECT_EQ(StreamBytes("a", 3, 17), whole.substr(3, 17));
    EXPECT_EQ(StreamBytes("a", 999, 1), whole.substr(999, 1));
    EXPECT_NE(StreamBytes("b", 0, 1000), whole);
    // The digest of a stream with no bytes at all is pinned to a fixed value, covering
    // StreamSha256 on empty input.
    EXPECT_EQ(vesk_sim::StreamSha256("", 0),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// Hashes with OpenSSL's one-shot EVP_Digest and writes each digest byte as two lowercase hex
// digits, high nibble first; a byte 0x3c gives "3c". The result has the same form as
// StreamSha256's.
std::string Sha256(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += "0123456789abcdef"[digest[i] >> 4];
        hex += "0123456789abcdef"[digest[i] & 15];
    }
    return hex;
}

// Unlike StreamBytes, needs the stream's whole size, because the container built around the audio
// depends on it.
std::string ServedBytes(const std::string& name, uint64_t size, uint64_t offset, size_t length) {
    std::string bytes(length, '\0');
    vesk_sim::FillServedBytes(name, size, offset, bytes.data(), length);
    return bytes;
}

// Audio containers are cut into frames and a head; a piece that straddles any of their seams
// must equal the same bytes of the whole, at every size, including sizes too small for a frame.
TEST(StreamContent, AudioContainersGiveTheSameBytesPieceByPiece) {
    struct Case {
        const char* name;
        uint64_t size;
        const char* magic;  // how the file starts
    };
    const Case cases[] = {
        {"M500a.mp3", 262144, "\xFF\xFB\x92"},  // 128 kbit/s, the first frames padded
        {"M800a.mp3", 3200049, "\xFF\xFB\xE2"},
        {"M500a.mp3", 1000, "\xFF\xFB\x90"},
        {"F000a.flac", 262144, "fLaC"},
        {"F000a.flac", 3200049, "fLaC"},
        {"F000a.flac", 30, "fLaC"},
        {"A000a.ape", 262144, "MAC "},
        {"A000a.ape", 3200049, "MAC "},
        {"A000a.ape", 100, "MAC "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.size));
        // The whole stream served in one piece is the reference each smaller piece is checked
        // against.
        const std::string whole = ServedBytes(c.name, c.size, 0, c.size);
        EXPECT_TRUE(whole.starts_with(c.magic));
        // Fixed offsets cross seams at several depths; c.size / 2 and c.size - 3 follow each size.
        // For size 1000 only 1, 45, 417, 500 and 997 remain after the bound check, and at 997 only
        // length 1 fits.
        for (uint64_t offset : {uint64_t{1}, uint64_t{45}, uint64_t{417}, uint64_t{16439},
                                uint64_t{184443}, c.size / 2, c.size - 3}) {
            for (size_t length : {size_t{1}, size_t{9}, size_t{70000}}) {
                if (offset + length <= c.size) {
                    // ASSERT ends the whole test at the first mismatched piece, so one broken seam
                    // reports once rather than for every later case.
                    ASSERT_EQ(ServedBytes(c.name, c.size, offset, length),
                              whole.substr(offset, length))
                        << offset << "+" << length;
                }
            }
        }
        // StreamSha256 must hash the served container bytes, not the plain stream bytes.
        EXPECT_EQ(vesk_sim::StreamSha256(c.name, c.size), Sha256(whole));
        if (c.size > 1000) {  // the smallest hold no more than a fixed head
            // Index 4 is the 'a' in names such as "M500a.mp3"; making it 'b' must change the
            // content.
            EXPECT_NE(ServedBytes(std::string(c.name).replace(4, 1, "b"), c.size, 0, c.size),
                      whole);
        }
    }
}

TEST(StreamServing, RandomBytesReplaceTheContainerUnderAnotherEtag) {
    corvane::testing::StreamTestServer server;
    bool random = false;
    // The policy captures random by reference, so setting it between fetches changes only the
    // later requests.
    server.SetFaults([&](const httplib::Request&) {
        vesk_sim::StreamFaults faults;
        faults.randomBytes = random;
        return faults;
    });
    const std::string url = server.Url("F000r.flac", 100000);
    const Reply audio = Fetch(url, "");
    EXPECT_EQ(audio.body, ServedBytes("F000r.flac", 100000, 0, 100000));
    random = true;
    const Reply noise = Fetch(url, "bytes=10-99999");
    EXPECT_EQ(noise.status, 206);
    // With randomBytes set, the ranged reply carries plain stream bytes for the same name instead
    // of the container's.
    EXPECT_EQ(noise.body, StreamBytes("F000r.flac", 10, 99990));
    // Takes the text from "ETag: " up to the carriage return ending that header line.
    const auto etag = [](const Reply& reply) {
        const size_t at = reply.headers.find("ETag: ");
        return reply.headers.substr(at, reply.headers.find('\r', at) - at);
    };
    EXPECT_NE(etag(audio), etag(noise));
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
    // 990-1000 ends past the last byte and is clipped to 999; -5 asks for the last five bytes, 995
    // to 999; a start at the total gets 416 with no body; several ranges get the whole stream with
    // 200.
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
        // Every reply carries a quoted ETag, the 416 one included.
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
    // The policy captures faults by reference, and each block below resets it to {} so that
    // exactly one fault is active per fetch.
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
    // The header names a span other than the one sent, while the body still holds bytes 10 to 19.
    EXPECT_NE(reply.headers.find("Content-Range: bytes 1048586-1048595/200000"), std::string::npos);
    EXPECT_EQ(reply.body, StreamBytes("f", 10, 10));

    faults = {};
    faults.cutAfterBytes = 70000;
    reply = Fetch(url, "");
    // The connection closes after 70000 bytes of the 200000 announced, which libcurl reports as a
    // partial file while keeping exactly those bytes.
    EXPECT_EQ(reply.code, CURLE_PARTIAL_FILE);
    EXPECT_EQ(reply.body, StreamBytes("f", 0, 70000));

    faults = {};
    faults.errorStatus = 403;
    reply = Fetch(url, "bytes=0-9");
    EXPECT_EQ(reply.status, 403);
    // The error reply's body is not stream content.
    EXPECT_NE(reply.body, StreamBytes("f", 0, reply.body.size()));

    faults = {};
    faults.noContentLength = true;
    reply = Fetch(url, "");
    EXPECT_EQ(reply.headers.find("Content-Length"), std::string::npos);
    // Without Content-Length the whole stream still arrives, sent in chunks.
    EXPECT_NE(reply.headers.find("Transfer-Encoding: chunked"), std::string::npos);
    EXPECT_EQ(reply.body, StreamBytes("f", 0, 200000));

    faults = {};
    faults.emptyReply = true;
    reply = Fetch(url, "bytes=0-9");
    // An empty 200 reply, even though a range was asked for.
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body.empty());
}

}  // namespace
