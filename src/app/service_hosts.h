#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Where the service's endpoints live: section "hosts" of data\musicsetting.ini, one key per
// role. Host values are host[:port]; each role has a fixed scheme, noted beside it.
struct ServiceHosts {
    std::string login;           // key "login", http: the login page /cgi-bin/login
    std::string loginService;    // key "loginservice": the login service's domain (cookies cleared)
    std::string loginXui;        // key "loginxui": its xui sub-domain (cookies cleared)
    std::string socialSpace;     // key "social": the social-space site (cookies cleared)
    std::string home;            // key "home", https: the home page the sign-in ends on
    std::string search;          // key "search", https
    std::string playlists;       // key "playlists", https: the account's own playlists
    std::string playlistDetail;  // key "playlistdetail", https: the songs of one playlist
    std::string songKey;         // key "songkey", http
    std::string stream;          // key "stream", http
    std::string avatar;          // key "avatar", http
    std::string noticeUrl;       // key "notice": the whole address of the notice page
    std::string websiteUrl;      // key "website": the whole address of the About window's link
    // Key "cafile": PEM certificates trusted besides the system's (an internal path, relative
    // ones beside the program). Here as a native path ready for the request routines; empty
    // when none is set.
    std::string extraCaFile;
};

inline constexpr std::string_view kHostsSection = "hosts";

// The hosts read from programFolder\data\musicsetting.ini, each missing key with its default.
[[nodiscard]] ServiceHosts LoadServiceHosts(std::string_view programFolder);
// The same from the settings file of the places given; a relative CA file lies beside the
// program all the same.
[[nodiscard]] ServiceHosts LoadServiceHosts(std::string_view programFolder,
                                            const std::string& settingsFile);

}  // namespace corvane
