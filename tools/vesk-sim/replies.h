#pragma once

#include <string>
#include <string_view>

#include "catalogue.h"

// The bodies of the service's replies, built from the catalogue. JSONP replies are
// "callback(" + JSON + ")" with nothing after the closing parenthesis.
namespace vesk_sim {

[[nodiscard]] std::string Jsonp(std::string_view callback, std::string_view json);

// data.song.list[] with mid, title, singer[0].name, album.name and file.size_* of the songs
// matching keyword, page p (from 1) of n songs.
[[nodiscard]] std::string SearchJson(const Catalogue& catalogue, std::string_view keyword, int page,
                                     int perPage);

// data.disslist[] with diss_name, tid and song_cnt of the account's playlists.
[[nodiscard]] std::string PlaylistsJson(const Catalogue& catalogue, std::string_view uin);

// cdlist[0].songlist[] with songname, singer[0].name, albumname, size*, strMediaMid; an unknown
// tid gives code 1 and an empty cdlist.
[[nodiscard]] std::string PlaylistSongsJson(const Catalogue& catalogue, std::string_view tid);

// The song key reply: data.items[0] holds ,"vkey":"…" (empty when not signed in).
[[nodiscard]] std::string SongKeyJson(std::string_view mid, std::string_view vkey);

// A JSON error object {"code":code,"msg":message}.
[[nodiscard]] std::string ErrorJson(int code, std::string_view message);

// The sign-in form; message is shown above it (empty for none).
[[nodiscard]] std::string LoginFormPage(std::string_view returnAddress, std::string_view message);

// The page that ends a sign-in by taking the browser to returnAddress.
[[nodiscard]] std::string LoginDonePage(std::string_view returnAddress);

[[nodiscard]] std::string HomePage();

// The maker's notice page with the tagged version and download address fields.
[[nodiscard]] std::string NoticePage(std::string_view version, std::string_view downloadAddress);

}  // namespace vesk_sim
