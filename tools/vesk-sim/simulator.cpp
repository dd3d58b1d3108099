#include "simulator.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "avatar_image.h"
#include "replies.h"
#include "test_certificates.h"

namespace vesk_sim {
namespace {

constexpr size_t kMaxRecordedRequests = 4096;
constexpr std::string_view kLoopback = "127.0.0.1";
constexpr std::string_view kSignInFragment = "/#stat=y_new.top.pop.logout";

std::string RandomText(size_t length) {
    static constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string bytes(length, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(length));
    for (char& c : bytes) {
        c = kLetters[static_cast<unsigned char>(c) % kLetters.size()];
    }
    return bytes;
}

std::string Sha256Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02X", digest[i]);
        hex += pair;
    }
    return hex;
}

std::map<std::string, std::string> ParseCookieHeader(std::string_view header) {
    std::map<std::string, std::string> cookies;
    while (!header.empty()) {
        const size_t end = header.find(';');
        std::string_view item = header.substr(0, end);
        header = end == std::string_view::npos ? std::string_view{} : header.substr(end + 1);
        while (!item.empty() && item.front() == ' ') {
            item.remove_prefix(1);
        }
        const size_t equals = item.find('=');
        if (equals != std::string_view::npos) {
            cookies.emplace(std::string(item.substr(0, equals)),
                            std::string(item.substr(equals + 1)));
        }
    }
    return cookies;
}

bool IsAccountNumber(std::string_view text) {
    return text.size() >= 5 && text.size() <= 12 &&
           text.find_first_not_of("0123456789") == std::string_view::npos && text.front() != '0';
}

struct QualityForm {
    const char* prefix;
    const char* extension;
    uint64_t Song::*size;
};
constexpr QualityForm kQualities[] = {
    {"M500", "mp3", &Song::size128},
    {"M800", "mp3", &Song::size320},
    {"A000", "ape", &Song::sizeApe},
    {"F000", "flac", &Song::sizeFlac},
};

}  // namespace

std::string TokenOfSkey(std::string_view skey) {
    uint32_t hash = 5381;
    for (const char c : skey) {
        hash = hash * 33 + static_cast<unsigned char>(c);
    }
    return std::to_string(hash & 0x7FFFFFFF);
}

std::string RecordedRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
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
    thread = std::thread([&server] { server.listen_after_bind(); });
    for (int wait = 0; wait < 500 && !server.is_running(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void Simulator::Stop() {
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
    return Sha256Hex(secret_ + "|" + std::string(mid) + "|" + std::string(guid) + "|" +
                     std::string(uin));
}

std::string Simulator::StreamTarget(int quality, std::string_view mid, std::string_view guid,
                                    std::string_view uin) const {
    if (quality < 1 || quality > 4) {
        return {};
    }
    const QualityForm& form = kQualities[quality - 1];
    return "/" + std::string(form.prefix) + std::string(mid) + "." + form.extension +
           "?vkey=" + VkeyFor(mid, guid, uin) + "&guid=" + std::string(guid) +
           "&uin=" + std::string(uin) + "&fromtag=64";
}

void Simulator::NewSession(std::string_view uin, std::vector<std::string>& setCookies) {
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
    number.erase(0, number.find_first_not_of('0'));
    std::lock_guard lock(mutex_);
    const auto session = sessions_.find(skey->second);
    return session != sessions_.end() && session->second == number ? number : std::string();
}

void Simulator::Route(httplib::Server& server, bool secure) {
    // Wraps an endpoint's handler with the request log and the endpoint's faults.
    auto handle = [this, secure](Endpoint endpoint, auto handler) {
        return [this, secure, endpoint, handler](const httplib::Request& request,
                                                 httplib::Response& response) {
            EndpointFaults faults;
            {
                std::lock_guard lock(mutex_);
                RecordedRequest recorded{secure, request.method, request.target, request.path,
                                         {},     request.body};
                for (const auto& header : request.headers) {
                    recorded.headers.push_back(header);
                }
                if (requests_.size() == kMaxRecordedRequests) {
                    requests_.erase(requests_.begin());
                }
                requests_.push_back(std::move(recorded));
                const auto found = endpointFaults_.find(endpoint);
                faults = found != endpointFaults_.end() ? found->second : allEndpointFaults_;
            }
            if (endpoint != Endpoint::kStream) {
                if (faults.firstByteDelayMs > 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(faults.firstByteDelayMs));
                }
                if (faults.errorStatus != 0) {
                    response.status = faults.errorStatus;
                    response.set_content("<html><body>error " + std::to_string(faults.errorStatus) +
                                             "</body></html>",
                                         "text/html");
                    return;
                }
                if (faults.emptyReply) {
                    response.status = 200;
                    response.set_content("", "text/plain");
                    return;
                }
            }
            handler(request, response);
            if (endpoint != Endpoint::kStream && faults.malformedJsonp) {
                response.body.resize(response.body.size() / 2);
            }
        };
    };
    auto jsonp = [](httplib::Response& response, const httplib::Request& request,
                    std::string_view defaultCallback, const std::string& json) {
        std::string callback = request.get_param_value("jsonpCallback");
        if (callback.empty()) {
            callback = defaultCallback;
        }
        if (request.get_param_value("format") == "json") {
            response.set_content(json, "application/json; charset=utf-8");
        } else {
            response.set_content(Jsonp(callback, json), "application/javascript; charset=utf-8");
        }
    };

    server.Get("/cgi-bin/login",
               handle(Endpoint::kLogin, [this](const auto& request, auto& response) {
                   std::string back = request.get_param_value("s_url");
                   if (!back.starts_with("http://") && !back.starts_with("https://")) {
                       back = HttpsBase() + std::string(kSignInFragment);
                   }
                   response.set_content(LoginFormPage(back, ""), "text/html; charset=utf-8");
               }));
    server.Post(
        "/cgi-bin/login", handle(Endpoint::kLogin, [this](const auto& request, auto& response) {
            std::string back = request.get_param_value("s_url");
            if (!back.starts_with("http://") && !back.starts_with("https://")) {
                back = HttpsBase() + std::string(kSignInFragment);
            }
            const std::string account = request.get_param_value("u");
            if (!IsAccountNumber(account) || request.get_param_value("p") != kDemoPassword) {
                response.set_content(LoginFormPage(back, "账号或密码不正确"),
                                     "text/html; charset=utf-8");
                return;
            }
            std::vector<std::string> setCookies;
            NewSession(account, setCookies);
            for (const std::string& line : setCookies) {
                response.headers.emplace("Set-Cookie", line);
            }
            response.set_content(LoginDonePage(back), "text/html; charset=utf-8");
        }));
    server.Get("/", handle(Endpoint::kHome, [](const auto&, auto& response) {
                   response.set_content(HomePage(), "text/html; charset=utf-8");
               }));
    server.Get("/soso/fcgi-bin/client_search_cp",
               handle(Endpoint::kSearch, [this, jsonp](const auto& request, auto& response) {
                   const int page = std::atoi(request.get_param_value("p").c_str());
                   const std::string perPage = request.get_param_value("n");
                   jsonp(response, request, "callback",
                         SearchJson(catalogue_, request.get_param_value("w"), page,
                                    perPage.empty() ? 20 : std::atoi(perPage.c_str())));
               }));
    server.Get("/rsc/fcgi-bin/fcg_user_created_diss",
               handle(Endpoint::kPlaylists, [this, jsonp](const auto& request, auto& response) {
                   const std::string cookie = request.get_header_value("Cookie");
                   const std::string uin = SignedInUin(cookie);
                   const auto cookies = ParseCookieHeader(cookie);
                   const auto skey = cookies.find("skey");
                   const bool allowed =
                       !uin.empty() && skey != cookies.end() &&
                       request.get_param_value("g_tk") == TokenOfSkey(skey->second) &&
                       request.get_param_value("hostuin") == uin;
                   if (!allowed) {
                       jsonp(response, request, "GetCdlistCallback", ErrorJson(1000, "请先登录"));
                       return;
                   }
                   response.headers.emplace(
                       "Set-Cookie",
                       "vesk_last=" +
                           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                              std::chrono::system_clock::now().time_since_epoch())
                                              .count()) +
                           "; Path=/; Max-Age=86400");
                   jsonp(response, request, "GetCdlistCallback", PlaylistsJson(catalogue_, uin));
               }));
    server.Get("/plaza/fcg-bin/fcg_ucc_getcdinfo_byids_cp.fcg",
               handle(Endpoint::kPlaylistSongs, [this, jsonp](const auto& request, auto& response) {
                   jsonp(response, request, "playlistinfoCallback",
                         PlaylistSongsJson(catalogue_, request.get_param_value("disstid")));
               }));
    server.Get("/base/fcgi-bin/fcg_music_express_mobile3.fcg",
               handle(Endpoint::kSongKey, [this](const auto& request, auto& response) {
                   const std::string uin = SignedInUin(request.get_header_value("Cookie"));
                   const std::string mid = request.get_param_value("songmid");
                   const std::string guid = request.get_param_value("guid");
                   const bool allowed = !uin.empty() && request.get_param_value("uin") == uin &&
                                        !guid.empty() && catalogue_.FindSong(mid) != nullptr;
                   response.set_content(SongKeyJson(mid, allowed ? VkeyFor(mid, guid, uin) : ""),
                                        "application/json; charset=utf-8");
               }));
    server.Get("/headimg_dl", handle(Endpoint::kAvatar, [](const auto& request, auto& response) {
                   int side = std::atoi(request.get_param_value("spec").c_str());
                   side = side < 16 || side > 640 ? 100 : side;
                   response.set_content(MakeAvatarPng(request.get_param_value("bs"), side),
                                        "image/png");
               }));
    server.Get("/notice.html", handle(Endpoint::kNotice, [this](const auto&, auto& response) {
                   response.set_content(
                       NoticePage(options_.noticeVersion, HttpBase() + "/download.html"),
                       "text/html; charset=utf-8");
               }));
    server.Get("/download.html", handle(Endpoint::kNotice, [](const auto&, auto& response) {
                   response.set_content("<html><body>Corvane</body></html>",
                                        "text/html; charset=utf-8");
               }));
    const std::string streamPath = R"(/(M500|M800|A000|F000)([0-9A-Za-z]+)\.(mp3|ape|flac))";
    auto stream = handle(
        Endpoint::kStream, [this](const httplib::Request& request, httplib::Response& response) {
            const std::string prefix = request.matches[1];
            const std::string mid = request.matches[2];
            const std::string extension = request.matches[3];
            const QualityForm* form = nullptr;
            for (const QualityForm& candidate : kQualities) {
                if (prefix == candidate.prefix && extension == candidate.extension) {
                    form = &candidate;
                }
            }
            const Song* song = catalogue_.FindSong(mid);
            if (form == nullptr || song == nullptr || (*song).*(form->size) == 0) {
                response.status = 404;
                response.set_content("no such file", "text/plain");
                return;
            }
            const std::string guid = request.get_param_value("guid");
            if (guid.empty() || request.get_param_value("vkey") !=
                                    VkeyFor(mid, guid, request.get_param_value("uin"))) {
                response.status = 403;
                response.set_content("bad vkey", "text/plain");
                return;
            }
            const std::string name = prefix + mid + "." + extension;
            StreamFaults faults;
            {
                std::lock_guard lock(mutex_);
                const auto found = streamFaults_.find(name);
                faults = found != streamFaults_.end() ? found->second : allStreamFaults_;
            }
            ServeStream(request, response, name, options_.streamSize, faults);
        });
    server.Get(streamPath, stream);
}

}  // namespace vesk_sim
