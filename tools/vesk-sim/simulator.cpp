/*
 * Runs the simulated service on loopback: Start makes test certificates, writes the CA file,
 * builds a plain and a TLS httplib server, routes both and runs each on its own thread until Stop.
 * Sign-in sessions map a random skey to an account, and song keys hash a secret that ExpireKeys
 * replaces. Sessions, the secret, faults and the request log share mutex_, because listener worker
 * threads read them while tests change them.
 */
#include "simulator.h"

#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <fstream>

#include "sim_support.h"
#include "test_certificates.h"

namespace vesk_sim {

std::string TokenOfSkey(std::string_view skey) {
    // Worked through: skey "@" gives 5381 * 33 + 64 = 177637; longer keys wrap modulo 2^32 in
    // uint32_t before the top bit is dropped.
    uint32_t hash = 5381;
    for (const char c : skey) {
        hash = hash * 33 + static_cast<unsigned char>(c);
    }
    return std::to_string(hash & 0x7FFFFFFF);
}

std::string RecordedRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        // Names compare case-insensitively and the first match is returned, so an absent header
        // and an empty value both come back empty.
        if (key.size() == name.size() &&
            std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            return value;
        }
    }
    return {};
}

Simulator::Simulator(SimulatorOptions options)
    : options_(std::move(options)), secret_(RandomText(24)) {}

Simulator::~Simulator() {
    // Listeners are stopped and joined before cleanup; the folder is removed only when Start
    // created it, not when the caller gave certificateFolder.
    Stop();
    if (ownsCertificateFolder_) {
        std::error_code ignored;
        std::filesystem::remove_all(caFile_.parent_path(), ignored);
    }
}

bool Simulator::Start(std::string& error) {
    certificates_ = MakeTestCertificates(error);
    if (!certificates_) {
        return false;
    }
    std::filesystem::path folder = options_.certificateFolder;
    if (folder.empty()) {
        // The process id and a process-wide counter keep folders apart: two simulators in process
        // 4242 get vesk-sim-4242-0 and vesk-sim-4242-1.
        static std::atomic<int> counter{0};
        folder = std::filesystem::temp_directory_path() /
                 ("vesk-sim-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        ownsCertificateFolder_ = true;
    }
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    caFile_ = folder / "vesk-sim-ca.pem";
    {
        std::ofstream file(caFile_, std::ios::binary | std::ios::trunc);
        file << CertificatePem(certificates_->caCertificate.get());
        if (!file.flush()) {
            error = "cannot write " + caFile_.string();
            return false;
        }
    }
    http_ = std::make_unique<httplib::Server>();
    https_ = std::make_unique<httplib::SSLServer>(certificates_->serverCertificate.get(),
                                                  certificates_->serverKey.get());
    if (!https_->is_valid()) {
        error = "the HTTPS listener cannot use its certificate";
        return false;
    }
    Route(*http_, false);
    Route(*https_, true);
    // The HTTPS listener is tried only after the HTTP one is up; if HTTP fails, HTTPS is not bound
    // and error names the HTTP port.
    return Listen(*http_, options_.httpPort, httpPort_, httpThread_, error) &&
           Listen(*https_, options_.httpsPort, httpsPort_, httpsThread_, error);
}

bool Simulator::Listen(httplib::Server& server, int wantedPort, int& boundPort, std::thread& thread,
                       std::string& error) {
    // Many download connections stay open at once; each keeps a worker while it is alive.
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    server.set_keep_alive_max_count(1000);
    // Without SO_REUSEPORT, so that a port another simulator holds counts as taken.
    server.set_socket_options([](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    const std::string host(kLoopback);
    // A fixed port is tried first; wantedPort 0, or fallBackToAnyPort after a failed bind, lets
    // httplib pick a free one, and otherwise -1 marks failure.
    if (wantedPort != 0 && server.bind_to_port(host.c_str(), wantedPort)) {
        boundPort = wantedPort;
    } else if (wantedPort == 0 || options_.fallBackToAnyPort) {
        boundPort = server.bind_to_any_port(host.c_str());
    } else {
        boundPort = -1;
    }
    if (boundPort <= 0) {
        error = "cannot listen on port " + std::to_string(wantedPort);
        return false;
    }
    // The lambda holds a reference to the server, which the unique_ptr members keep alive;
    // listen_after_bind blocks until stop is called.
    thread = std::thread([&server] { server.listen_after_bind(); });
    // Waits up to 500 × 2 ms, about one second, for the listener to report running; Start returns
    // true even if the wait runs out.
    for (int wait = 0; wait < 500 && !server.is_running(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void Simulator::Stop() {
    // Both servers are told to stop before either thread is joined, because each thread stays
    // inside listen_after_bind until its server stops.
    for (auto* server : {http_.get(), static_cast<httplib::Server*>(https_.get())}) {
        if (server != nullptr) {
            server->stop();
        }
    }
    if (httpThread_.joinable()) {
        httpThread_.join();
    }
    if (httpsThread_.joinable()) {
        httpsThread_.join();
    }
}

std::string Simulator::HttpBase() const {
    return "http://" + std::string(kLoopback) + ":" + std::to_string(httpPort_);
}

std::string Simulator::HttpsBase() const {
    return "https://" + std::string(kLoopback) + ":" + std::to_string(httpsPort_);
}

std::vector<std::pair<std::string, std::string>> Simulator::HostsEntries() const {
    const std::string plain = std::string(kLoopback) + ":" + std::to_string(httpPort_);
    const std::string secure = std::string(kLoopback) + ":" + std::to_string(httpsPort_);
    const std::string domain(kLoopback);
    return {
        {"login", plain},
        {"loginservice", domain},
        {"loginxui", domain},
        {"social", domain},
        {"home", secure},
        {"search", secure},
        {"playlists", secure},
        {"playlistdetail", secure},
        {"songkey", plain},
        {"stream", plain},
        {"avatar", plain},
        {"notice", HttpBase() + "/notice.html"},
        {"website", HttpBase() + "/"},
        {"cafile", caFile_.string()},
    };
}

void Simulator::SetEndpointFaults(Endpoint endpoint, const EndpointFaults& faults) {
    std::lock_guard lock(mutex_);
    // A per-endpoint entry replaces the all-endpoint faults for that endpoint rather than adding
    // to them.
    endpointFaults_[endpoint] = faults;
}

void Simulator::SetAllEndpointFaults(const EndpointFaults& faults) {
    std::lock_guard lock(mutex_);
    allEndpointFaults_ = faults;
}

void Simulator::SetStreamFaults(const std::string& streamName, const StreamFaults& faults) {
    std::lock_guard lock(mutex_);
    streamFaults_[streamName] = faults;
}

void Simulator::SetAllStreamFaults(const StreamFaults& faults) {
    std::lock_guard lock(mutex_);
    allStreamFaults_ = faults;
}

void Simulator::ClearFaults() {
    std::lock_guard lock(mutex_);
    endpointFaults_.clear();
    allEndpointFaults_ = {};
    streamFaults_.clear();
    allStreamFaults_ = {};
}

std::vector<RecordedRequest> Simulator::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void Simulator::ClearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

std::string Simulator::VkeyFor(std::string_view mid, std::string_view guid,
                               std::string_view uin) const {
    std::string secret;
    {
        std::lock_guard lock(mutex_);
        // The secret is copied under the lock and hashed outside it, so a concurrent ExpireKeys
        // yields either the old key or the new one, never a mix.
        secret = secret_;
    }
    return Sha256Hex(secret + "|" + std::string(mid) + "|" + std::string(guid) + "|" +
                     std::string(uin));
}

void Simulator::ExpireKeys() {
    std::lock_guard lock(mutex_);
    // Only the secret changes; sessions survive, so a signed-in client can still ask for fresh
    // keys.
    secret_ = RandomText(24);
}

std::string Simulator::StreamTarget(int quality, std::string_view mid, std::string_view guid,
                                    std::string_view uin) const {
    // Quality 2 picks kQualities[1], giving /M800<mid>.mp3?vkey=…&guid=…&uin=…&fromtag=64; 0 or 5
    // gives an empty string.
    if (quality < 1 || quality > 4) {
        return {};
    }
    const QualityForm& form = kQualities[quality - 1];
    return "/" + std::string(form.prefix) + std::string(mid) + "." + form.extension +
           "?vkey=" + VkeyFor(mid, guid, uin) + "&guid=" + std::string(guid) +
           "&uin=" + std::string(uin) + "&fromtag=64";
}

void Simulator::NewSession(std::string_view uin, std::vector<std::string>& setCookies) {
    // The skey is "@" plus nine random characters and is the key of sessions_; a repeated skey
    // would overwrite the earlier account.
    const std::string skey = "@" + RandomText(9);
    {
        std::lock_guard lock(mutex_);
        sessions_[skey] = std::string(uin);
    }
    const std::string lasting = "; Path=/; Max-Age=86400";
    // A visitor cookie comes first, as on the real site, so uin is never the first item.
    setCookies = {
        "ptvisit=" + RandomText(16) + "; Path=/",
        "uin=o00" + std::string(uin) + lasting,
        "skey=" + skey + lasting,
        "p_uin=o00" + std::string(uin) + lasting + "; HttpOnly",
        "p_skey=" + RandomText(32) + lasting + "; HttpOnly",
        "ptcz=" + RandomText(20) + lasting,
    };
}

std::string Simulator::SignInCookies(std::string_view uin) {
    std::vector<std::string> setCookies;
    NewSession(uin, setCookies);
    std::string header;
    for (const std::string& line : setCookies) {
        if (!header.empty()) {
            header += "; ";
        }
        // Keeps only the name=value before the first ';', joined with "; " and HttpOnly cookies
        // included, e.g. "ptvisit=…; uin=o0012345; skey=@…".
        header += line.substr(0, line.find(';'));
    }
    return header;
}

std::string Simulator::SignedInUin(const std::string& cookieHeader) const {
    const auto cookies = ParseCookieHeader(cookieHeader);
    const auto uin = cookies.find("uin");
    const auto skey = cookies.find("skey");
    if (uin == cookies.end() || skey == cookies.end() || !uin->second.starts_with('o')) {
        return {};
    }
    std::string number = uin->second.substr(1);
    // The cookie form is o00 plus the account: "o0012345" becomes "0012345" and then "12345"; an
    // all-zero value becomes empty and matches no session.
    number.erase(0, number.find_first_not_of('0'));
    std::lock_guard lock(mutex_);
    const auto session = sessions_.find(skey->second);
    // Signed in only when the skey names a live session for that same account; a valid skey sent
    // with another account's uin is refused.
    return session != sessions_.end() && session->second == number ? number : std::string();
}

}  // namespace vesk_sim
