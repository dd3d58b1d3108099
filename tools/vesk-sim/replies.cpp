#include "replies.h"

#include <algorithm>

#include "json_writer.h"

namespace vesk_sim {
namespace {

std::string Quoted(std::string_view text, bool unicodeEscapes = false) {
    std::string out;
    AppendJsonString(out, text, unicodeEscapes);
    return out;
}

// The five replacements cover element text and both quoted attribute forms. They are used for the
// login message, the hidden s_url field and the link href.
std::string HtmlEscaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A JSON string is safe inside a script element once "<" cannot start "</script>".
std::string ScriptString(std::string_view text) {
    std::string quoted = Quoted(text);
    std::string out;
    for (const char c : quoted) {
        if (c == '<') {
            out += "\\u003c";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// The callback is inserted as given, and nothing follows the closing parenthesis.
std::string Jsonp(std::string_view callback, std::string_view json) {
    std::string out(callback);
    out += '(';
    out += json;
    out += ')';
    return out;
}

std::string SearchJson(const Catalogue& catalogue, std::string_view keyword, int page,
                       int perPage) {
    const std::vector<const Song*> found = catalogue.Search(keyword);
    // page is raised to at least 1 and perPage held to 1..100 before any arithmetic, so page - 1
    // is never negative.
    page = std::max(page, 1);
    perPage = std::clamp(perPage, 1, 100);
    // For example, 25 matches, page 3 and 10 per page give first 20, last 25 and curnum 5. Page 4
    // gives first = last = 25 and an empty list, while totalnum stays 25.
    const size_t first = std::min(found.size(), static_cast<size_t>(page - 1) * perPage);
    const size_t last = std::min(found.size(), first + static_cast<size_t>(perPage));
    std::string list;
    for (size_t i = first; i < last; ++i) {
        const Song& song = *found[i];
        const bool u = song.writeUnicodeEscapes;
        if (!list.empty()) {
            list += ',';
        }
        // id is 100000 plus the position in this result list, so a song's id depends on the
        // keyword and page. The singer mid and interval are the same for every song.
        list += "{\"id\":" + std::to_string(100000 + i) + ",\"mid\":" + Quoted(song.mid) +
                ",\"title\":" + Quoted(song.title, u) +
                ",\"singer\":[{\"name\":" + Quoted(song.singer, u) +
                ",\"mid\":\"0025NhlN2yWrP4\"}],\"album\":{\"name\":" + Quoted(song.album, u) +
                "},\"file\":{\"size_128\":" + std::to_string(song.size128) +
                ",\"size_320\":" + std::to_string(song.size320) +
                ",\"size_ape\":" + std::to_string(song.sizeApe) +
                ",\"size_flac\":" + std::to_string(song.sizeFlac) + "},\"interval\":240}";
    }
    return "{\"code\":0,\"data\":{\"keyword\":" + Quoted(keyword) +
           ",\"song\":{\"curnum\":" + std::to_string(last - first) +
           ",\"curpage\":" + std::to_string(page) +
           ",\"totalnum\":" + std::to_string(found.size()) + ",\"list\":[" + list +
           "]}},\"message\":\"\",\"subcode\":0}";
}

std::string PlaylistsJson(const Catalogue& catalogue, std::string_view uin) {
    std::string list;
    for (const Playlist& playlist : catalogue.Playlists()) {
        if (!list.empty()) {
            list += ',';
        }
        // tid is written unquoted as a JSON number, which relies on the catalogue's all-digit
        // tids. dirid is the playlist's position counted from 1, found by pointer difference
        // because the loop walks Playlists() by reference.
        list += "{\"diss_name\":" + Quoted(playlist.name) + ",\"tid\":" + playlist.tid +
                ",\"song_cnt\":" + std::to_string(playlist.songs.size()) +
                ",\"dirid\":" + std::to_string(&playlist - catalogue.Playlists().data() + 1) + "}";
    }
    // hostuin is a JSON string; totoal holds the playlist count.
    return "{\"code\":0,\"data\":{\"hostuin\":" + Quoted(uin) +
           ",\"totoal\":" + std::to_string(catalogue.Playlists().size()) + ",\"disslist\":[" +
           list + "]}}";
}

std::string PlaylistSongsJson(const Catalogue& catalogue, std::string_view tid) {
    const Playlist* playlist = catalogue.FindPlaylist(tid);
    if (playlist == nullptr) {
        return "{\"code\":1,\"subcode\":1,\"msg\":\"no such playlist\",\"cdlist\":[]}";
    }
    std::string list;
    // Positions were reduced modulo the song count when the catalogue was built, so indexing
    // Songs() stays in range. An empty playlist gives songnum 0 and an empty songlist.
    for (const size_t index : playlist->songs) {
        const Song& song = catalogue.Songs()[index];
        const bool u = song.writeUnicodeEscapes;
        if (!list.empty()) {
            list += ',';
        }
        list += "{\"songname\":" + Quoted(song.title, u) +
                ",\"singer\":[{\"name\":" + Quoted(song.singer, u) +
                "}],\"albumname\":" + Quoted(song.album, u) +
                ",\"size128\":" + std::to_string(song.size128) +
                ",\"size320\":" + std::to_string(song.size320) +
                ",\"sizeape\":" + std::to_string(song.sizeApe) +
                ",\"sizeflac\":" + std::to_string(song.sizeFlac) +
                ",\"songmid\":" + Quoted(song.mid) + ",\"strMediaMid\":" + Quoted(song.mid) + "}";
    }
    // disstid is quoted here, although PlaylistsJson writes the same tid as a number.
    return "{\"code\":0,\"subcode\":0,\"cdlist\":[{\"disstid\":" + Quoted(playlist->tid) +
           ",\"dissname\":" + Quoted(playlist->name) +
           ",\"songnum\":" + std::to_string(playlist->songs.size()) + ",\"songlist\":[" + list +
           "]}]}";
}

std::string SongKeyJson(std::string_view mid, std::string_view vkey) {
    // An empty vkey, the not-signed-in case, gets subcode 104003 instead of 0; the rest of the
    // reply is unchanged.
    const std::string subcode = vkey.empty() ? "104003" : "0";
    return "{\"code\":0,\"cid\":205361747,\"userip\":\"127.0.0.1\",\"data\":{\"expiration\":80400,"
           "\"items\":[{\"subcode\":" +
           subcode + ",\"songmid\":" + Quoted(mid) +
           ",\"filename\":" + Quoted("C400" + std::string(mid) + ".m4a") +
           ",\"vkey\":" + Quoted(vkey) + "}]}}";
}

std::string ErrorJson(int code, std::string_view message) {
    return "{\"code\":" + std::to_string(code) + ",\"msg\":" + Quoted(message) + "}";
}

// The form posts u, p and s_url to /cgi-bin/login, prefilled with the demo account. Only the
// message and the return address come from the caller, and both are HTML-escaped.
std::string LoginFormPage(std::string_view returnAddress, std::string_view message) {
    std::string page =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Vesk 登录</title></head>"
        "<body style=\"font-family:sans-serif\"><h3>登录 Vesk 账号</h3>";
    if (!message.empty()) {
        page += "<p style=\"color:#c00\">" + HtmlEscaped(message) + "</p>";
    }
    page +=
        "<form method=\"post\" action=\"/cgi-bin/login\">"
        "<p>账号 <input name=\"u\" value=\"" +
        std::string(kDemoAccount) +
        "\"></p>"
        "<p>密码 <input name=\"p\" type=\"password\" value=\"" +
        std::string(kDemoPassword) +
        "\"></p>"
        "<input type=\"hidden\" name=\"s_url\" value=\"" +
        HtmlEscaped(returnAddress) +
        "\"><p><button id=\"login\" type=\"submit\">登录</button></p></form></body></html>";
    return page;
}

std::string LoginDonePage(std::string_view returnAddress) {
    // The return address appears twice: as a JSON string inside the script, where ScriptString
    // prevents an early </script>, and HTML-escaped in the fallback link.
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>登录成功</title>"
           "<script>location.replace(" +
           ScriptString(returnAddress) +
           ");</script></head><body><p>登录成功，正在跳转…</p><p><a href=\"" +
           HtmlEscaped(returnAddress) + "\">继续</a></p></body></html>";
}

std::string HomePage() {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Vesk 音乐</title></head>"
           "<body><h1>Vesk 音乐</h1><p>欢迎回来。</p></body></html>";
}

std::string NoticePage(std::string_view version, std::string_view downloadAddress) {
    // The version and the address are placed as given, each between its opening and closing
    // bracketed marker.
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>公告</title></head><body>"
           "<p>感谢使用。</p><p>[软件版本]" +
           std::string(version) + "[/软件版本]</p><p>[软件下载地址1]" +
           std::string(downloadAddress) + "[/软件下载地址1]</p></body></html>";
}

}  // namespace vesk_sim
