#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "catalogue.h"
#include "stream_server.h"

namespace httplib {
class Server;
class SSLServer;
}  // namespace httplib

namespace vesk_sim {

struct TestCertificates;

// The service's endpoints by role.
enum class Endpoint {
    kLogin,
    kHome,
    kSearch,
    kPlaylists,
    kPlaylistSongs,
    kSongKey,
    kStream,
    kAvatar,
    kNotice,
};

// What a non-stream reply does wrong. All off by default. Streams have StreamFaults.
struct EndpointFaults {
    int errorStatus = 0;          // answer 403, 429, 500, ... with a short error page
    bool emptyReply = false;      // 200 with an empty body
    bool malformedJsonp = false;  // the reply cut off in the middle, closing parenthesis lost
    int firstByteDelayMs = 0;     // wait before the status line
};

struct SimulatorOptions {
    int httpPort = 0;  // 0: any free port
    int httpsPort = 0;
    bool fallBackToAnyPort = false;             // when a port given above is taken
    uint64_t streamSize = 256 * 1024;           // bytes of every stream
    std::filesystem::path certificateFolder{};  // where the CA certificate is written; empty: a
                                                // temporary folder removed at the end
    std::string noticeVersion = "1.7";
};

// One request as the simulator received it.
struct RecordedRequest {
    bool secure = false;
    std::string method;
    std::string target;  // path and query as sent
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    [[nodiscard]] std::string Header(std::string_view name) const;  // empty when absent
};

// The Vesk service on loopback: one HTTP and one HTTPS listener serving every endpoint, a
// fresh test CA, sign-in sessions, and faults that tests switch on.
class Simulator {
public:
    explicit Simulator(SimulatorOptions options = {});
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Makes the certificates and starts both listeners; false with error filled on failure.
    [[nodiscard]] bool Start(std::string& error);
    void Stop();

    [[nodiscard]] int HttpPort() const { return httpPort_; }
    [[nodiscard]] int HttpsPort() const { return httpsPort_; }
    [[nodiscard]] std::string HttpBase() const;   // "http://127.0.0.1:port"
    [[nodiscard]] std::string HttpsBase() const;  // "https://127.0.0.1:port"
    [[nodiscard]] const std::filesystem::path& CaFile() const { return caFile_; }
    [[nodiscard]] const Catalogue& GetCatalogue() const { return catalogue_; }
    [[nodiscard]] uint64_t StreamSize() const { return options_.streamSize; }

    // The key=value lines of the [hosts] section that points the program at this simulator.
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> HostsEntries() const;

    void SetEndpointFaults(Endpoint endpoint, const EndpointFaults& faults);
    void SetAllEndpointFaults(const EndpointFaults& faults);  // for every endpoint but streams
    void SetStreamFaults(const std::string& streamName, const StreamFaults& faults);
    void SetAllStreamFaults(const StreamFaults& faults);
    void ClearFaults();

    // The most recent requests (at most a few thousand), oldest first.
    [[nodiscard]] std::vector<RecordedRequest> Requests() const;
    void ClearRequests();

    // The key a signed-in request for mid with guid and uin receives, and the stream path
    // ("/M500….mp3?vkey=…") it opens; quality 1 to 4 as the program numbers them.
    [[nodiscard]] std::string VkeyFor(std::string_view mid, std::string_view guid,
                                      std::string_view uin) const;
    // Every song key given out so far stops opening its stream (403), as keys expire.
    void ExpireKeys();
    [[nodiscard]] std::string StreamTarget(int quality, std::string_view mid, std::string_view guid,
                                           std::string_view uin) const;

    // A live sign-in as the login page makes it: the Cookie header value a browser would send.
    [[nodiscard]] std::string SignInCookies(std::string_view uin);

private:
    struct Session;
    void Route(httplib::Server& server, bool secure);
    [[nodiscard]] bool Listen(httplib::Server& server, int wantedPort, int& boundPort,
                              std::thread& thread, std::string& error);
    [[nodiscard]] std::string SignedInUin(const std::string& cookieHeader) const;
    void NewSession(std::string_view uin, std::vector<std::string>& setCookies);

    SimulatorOptions options_;
    Catalogue catalogue_;
    std::unique_ptr<TestCertificates> certificates_;
    std::unique_ptr<httplib::Server> http_;
    std::unique_ptr<httplib::SSLServer> https_;
    std::thread httpThread_;
    std::thread httpsThread_;
    int httpPort_ = 0;
    int httpsPort_ = 0;
    std::filesystem::path caFile_;
    bool ownsCertificateFolder_ = false;
    std::string secret_;  // guarded by mutex_: the keys' secret

    mutable std::mutex mutex_;
    std::map<std::string, std::string> sessions_;  // skey -> uin
    std::map<Endpoint, EndpointFaults> endpointFaults_;
    EndpointFaults allEndpointFaults_;
    std::map<std::string, StreamFaults> streamFaults_;
    StreamFaults allStreamFaults_;
    std::vector<RecordedRequest> requests_;
};

// The request token of a skey as the service checks it: h = 5381, h = 33h + byte for each byte,
// kept in 32 bits, and the low 31 bits in decimal.
[[nodiscard]] std::string TokenOfSkey(std::string_view skey);

}  // namespace vesk_sim
