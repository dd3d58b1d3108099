/*
 * Loads the service endpoint addresses from the hosts section of the settings file, falling back
 * to a built-in default for each missing key. The one-argument overload builds the standard file
 * path beside the program. The two-argument form reads the given file but still resolves a
 * relative CA file against the program folder.
 */
#include "app/service_hosts.h"

#include "platform/ini_profile.h"
#include "platform/paths.h"

namespace corvane {
namespace {

bool IsAbsoluteInternalPath(std::string_view path) {
    // A path counts as absolute when it starts with a slash or backslash, or has a drive letter
    // followed by a colon such as "D:". Anything else counts as relative.
    return path.starts_with('\\') || path.starts_with('/') || (path.size() >= 2 && path[1] == ':');
}

}  // namespace

ServiceHosts LoadServiceHosts(std::string_view programFolder) {
    return LoadServiceHosts(programFolder, std::string(programFolder) + "\\data\\musicsetting.ini");
}

ServiceHosts LoadServiceHosts(std::string_view programFolder, const std::string& file) {
    auto read = [&](std::string_view key, std::string_view fallback) {
        return ReadProfileString(file, kHostsSection, key, fallback);
    };
    ServiceHosts hosts;
    hosts.login = read("login", "ui.login.vesk.example");
    hosts.loginService = read("loginservice", "login.vesk.example");
    hosts.loginXui = read("loginxui", "xui.login.vesk.example");
    hosts.socialSpace = read("social", "space.vesk.example");
    hosts.home = read("home", "y.vesk.example");
    hosts.search = read("search", "c.y.vesk.example");
    hosts.playlists = read("playlists", "c.y.vesk.example");
    hosts.playlistDetail = read("playlistdetail", "c.y.vesk.example");
    hosts.songKey = read("songkey", "c.y.vesk.example");
    hosts.stream = read("stream", "stream.vesk.example");
    hosts.avatar = read("avatar", "avatar.vesk.example");
    hosts.noticeUrl = read("notice", "http://www.corvane.example/notice.html");
    hosts.websiteUrl = read("website", "http://www.corvane.example/");
    const std::string caFile = read("cafile", "");
    // An empty or missing key leaves extraCaFile empty. A value of "certs\ca.pem" becomes
    // programFolder + "\certs\ca.pem" before it is converted to a native path.
    if (!caFile.empty()) {
        const std::string internal =
            IsAbsoluteInternalPath(caFile) ? caFile : std::string(programFolder) + "\\" + caFile;
        hosts.extraCaFile = NativePath(internal).string();
    }
    return hosts;
}

}  // namespace corvane
