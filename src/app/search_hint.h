#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The hint the search box shows while it holds nothing of the user's (internal text: only
// core code, compiled in the internal code page, may use this constant).
inline constexpr std::string_view kSearchHint = "点击头像登录Vesk账号后使用哟";

// The box's new text after a click in it: empty when it showed exactly the hint, else nothing
// changes.
[[nodiscard]] std::optional<std::string> SearchTextAfterClick(std::string_view text);

// The box's new text when it loses the focus: the hint when it is empty and nobody is signed
// in, else nothing changes.
[[nodiscard]] std::optional<std::string> SearchTextAfterLeaving(std::string_view text,
                                                                bool loggedIn);

}  // namespace corvane
