#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Addresses of the service's endpoints. Hosts are "host[:port]" from the configuration; the
// values go into the query as they are, except the search keyword, which is percent-encoded.

[[nodiscard]] std::string SearchUrl(std::string_view searchHost, std::string_view keyword);

[[nodiscard]] std::string PlaylistsUrl(std::string_view playlistHost, std::string_view uin,
                                       std::string_view g_tk);

// The playlist-detail call sends the user number under g_tk.
[[nodiscard]] std::string PlaylistSongsUrl(std::string_view detailHost, std::string_view tid,
                                           std::string_view uin);

[[nodiscard]] std::string AvatarUrl(std::string_view avatarHost, std::string_view uin);

// The login page on the login service's ui host; after signing in, the browser is sent to the
// home page with the sign-in marker.
[[nodiscard]] std::string LoginPageUrl(std::string_view loginUiHost, std::string_view homeHost);

}  // namespace corvane
