#pragma once

#include <string>
#include <string_view>

namespace vesk_sim {

// A side × side PNG picture for a user number: a coloured disc on a lighter ground, the colours
// taken from the number, so each account has its own picture.
[[nodiscard]] std::string MakeAvatarPng(std::string_view uin, int side);

}  // namespace vesk_sim
