/*
 * Routes every endpoint onto one listener: each handler is wrapped so the request is logged and
 * the endpoint's faults are applied before and after it runs. Query replies go through a JSONP
 * helper, sign-in creates sessions, and playlist and song-key replies check the session cookie.
 * Stream paths check quality, song and key, then hand off to ServeStream with that stream's
 * faults. Start calls Route once per listener, so both serve the same routes and only the recorded
 * secure flag differs.
 */
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "avatar_image.h"
#include "replies.h"
#include "sim_support.h"
#include "simulator.h"

// The endpoints of the service, as both listeners serve them.
namespace vesk_sim {

void Simulator::Route(httplib::Server& server, bool secure) {
    // Wraps an endpoint's handler with the request log and the endpoint's faults.
    auto handle = [this, secure](Endpoint endpoint, auto handler) {
        return [this, secure, endpoint, handler](const httplib::Request& request,
                                                 httplib::Response& response) {
            // Faults are copied under the same lock as the logging, so the handler runs unlocked
            // and sees one consistent set.
            EndpointFaults faults;
            {
                std::lock_guard lock(mutex_);
                RecordedRequest recorded{secure, request.method, request.target, request.path,
                                         {},     request.body};
                for (const auto& header : request.headers) {
                    recorded.headers.push_back(header);
                }
                // The log holds at most kMaxRecordedRequests entries: at 4096 the oldest is erased
                // before the new one is added.
                if (requests_.size() == kMaxRecordedRequests) {
                    requests_.erase(requests_.begin());
                }
                requests_.push_back(std::move(recorded));
                const auto found = endpointFaults_.find(endpoint);
                // An endpoint's own entry wins over the all-endpoint faults, which apply to every
                // endpoint without an entry.
                faults = found != endpointFaults_.end() ? found->second : allEndpointFaults_;
            }
            // Stream requests skip these faults; theirs come from the stream fault maps inside the
            // stream handler.
            if (endpoint != Endpoint::kStream) {
                // The delay comes before an error or empty reply as well, so it can be combined
                // with either.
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
            // Halving after the handler cuts any reply, e.g. a 101-byte body to 50 bytes, so the
            // JSONP loses its closing parenthesis.
            if (endpoint != Endpoint::kStream && faults.malformedJsonp) {
                response.body.resize(response.body.size() / 2);
            }
        };
    };
    auto jsonp = [](httplib::Response& response, const httplib::Request& request,
                    std::string_view defaultCallback, const std::string& json) {
        // The callback comes from jsonpCallback when given, else the endpoint's default;
        // format=json drops the wrapper entirely.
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
                   // Any s_url that is not an absolute http or https URL falls back to the HTTPS
                   // home with the sign-in fragment.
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
            // Sign-in needs an account IsAccountNumber accepts and exactly kDemoPassword;
            // otherwise the form comes back with an error message and no cookies.
            if (!IsAccountNumber(account) || request.get_param_value("p") != kDemoPassword) {
                response.set_content(LoginFormPage(back, "账号或密码不正确"),
                                     "text/html; charset=utf-8");
                return;
            }
            std::vector<std::string> setCookies;
            NewSession(account, setCookies);
            for (const std::string& line : setCookies) {
                // headers is a multimap, so each emplace adds a separate Set-Cookie header.
                response.headers.emplace("Set-Cookie", line);
            }
            response.set_content(LoginDonePage(back), "text/html; charset=utf-8");
        }));
    server.Get("/", handle(Endpoint::kHome, [](const auto&, auto& response) {
                   response.set_content(HomePage(), "text/html; charset=utf-8");
               }));
    server.Get("/soso/fcgi-bin/client_search_cp",
               handle(Endpoint::kSearch, [this, jsonp](const auto& request, auto& response) {
                   // atoi turns a missing or non-numeric p into 0; a missing n means 20 per page,
                   // but a non-numeric one gives 0.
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
                   // Listing needs a live session, g_tk equal to the skey's token and hostuin
                   // equal to the signed-in account; e.g. skey "@" needs g_tk=177637.
                   const bool allowed =
                       !uin.empty() && skey != cookies.end() &&
                       request.get_param_value("g_tk") == TokenOfSkey(skey->second) &&
                       request.get_param_value("hostuin") == uin;
                   if (!allowed) {
                       // A refusal is still an ordinary JSONP reply carrying error code 1000, not
                       // an HTTP error status.
                       jsonp(response, request, "GetCdlistCallback", ErrorJson(1000, "请先登录"));
                       return;
                   }
                   // Successful listings also set vesk_last to the current Unix time in seconds.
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
                   // Playlist songs need no sign-in; disstid goes to PlaylistSongsJson as given.
                   jsonp(response, request, "playlistinfoCallback",
                         PlaylistSongsJson(catalogue_, request.get_param_value("disstid")));
               }));
    server.Get("/base/fcgi-bin/fcg_music_express_mobile3.fcg",
               handle(Endpoint::kSongKey, [this](const auto& request, auto& response) {
                   const std::string uin = SignedInUin(request.get_header_value("Cookie"));
                   const std::string mid = request.get_param_value("songmid");
                   const std::string guid = request.get_param_value("guid");
                   // A key is issued only for the signed-in account, a non-empty guid and a song
                   // the catalogue knows; otherwise the reply carries an empty key rather than an
                   // error status.
                   const bool allowed = !uin.empty() && request.get_param_value("uin") == uin &&
                                        !guid.empty() && catalogue_.FindSong(mid) != nullptr;
                   response.set_content(SongKeyJson(mid, allowed ? VkeyFor(mid, guid, uin) : ""),
                                        "application/json; charset=utf-8");
               }));
    server.Get("/headimg_dl", handle(Endpoint::kAvatar, [](const auto& request, auto& response) {
                   int side = std::atoi(request.get_param_value("spec").c_str());
                   // A side outside 16 to 640, including a missing or non-numeric spec that atoi
                   // reads as 0, becomes 100.
                   side = side < 16 || side > 640 ? 100 : side;
                   response.set_content(MakeAvatarPng(request.get_param_value("bs"), side),
                                        "image/png");
               }));
    server.Get("/notice.html", handle(Endpoint::kNotice, [this](const auto&, auto& response) {
                   response.set_content(
                       NoticePage(options_.noticeVersion, HttpBase() + "/download.html"),
                       "text/html; charset=utf-8");
               }));
    // download.html shares kNotice, so faults set for the notice page hit it as well.
    server.Get("/download.html", handle(Endpoint::kNotice, [](const auto&, auto& response) {
                   response.set_content("<html><body>Corvane</body></html>",
                                        "text/html; charset=utf-8");
               }));
    // Prefix and extension are matched separately, so a mismatched pair such as M500….flac reaches
    // the handler and is refused there with 404.
    const std::string streamPath = R"(/(M500|M800|A000|F000)([0-9A-Za-z]+)\.(mp3|ape|flac))";
    auto stream = handle(
        Endpoint::kStream, [this](const httplib::Request& request, httplib::Response& response) {
            // Refusals are whole replies too: left to itself, httplib would cut their text to
            // the Range asked for and turn a refused key into "416 range not satisfiable".
            const_cast<httplib::Request&>(request).ranges.clear();
            const std::string prefix = request.matches[1];
            const std::string mid = request.matches[2];
            const std::string extension = request.matches[3];
            const QualityForm* form = nullptr;
            // Both prefix and extension must match one kQualities entry; a song whose size for
            // that quality is 0 counts as not offered.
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
            // The key is recomputed from the current secret with the request's guid and uin, so a
            // key from before ExpireKeys, or for another guid, gets 403.
            if (guid.empty() || request.get_param_value("vkey") !=
                                    VkeyFor(mid, guid, request.get_param_value("uin"))) {
                response.status = 403;
                response.set_content("bad vkey", "text/plain");
                return;
            }
            // Stream faults are keyed by this file name, e.g. "M800abc.mp3"; a name with no entry
            // gets the all-stream faults.
            const std::string name = prefix + mid + "." + extension;
            StreamFaults faults;
            {
                std::lock_guard lock(mutex_);
                const auto found = streamFaults_.find(name);
                faults = found != streamFaults_.end() ? found->second : allStreamFaults_;
            }
            // Faults and the size from options_ apply only after the key checks, so refused
            // requests are never shaped by stream faults.
            ServeStream(request, response, name, options_.streamSize, faults);
        });
    server.Get(streamPath, stream);
}

}  // namespace vesk_sim
