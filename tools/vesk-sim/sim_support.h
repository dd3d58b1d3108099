#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "catalogue.h"

// Small pieces the simulator's parts share.
namespace vesk_sim {

inline constexpr size_t kMaxRecordedRequests = 4096;
inline constexpr std::string_view kLoopback = "127.0.0.1";
inline constexpr std::string_view kSignInFragment = "/#stat=y_new.top.pop.logout";

// length letters and digits from a cryptographic source.
[[nodiscard]] std::string RandomText(size_t length);

// The SHA-256 of text as 64 upper-case hexadecimal digits.
[[nodiscard]] std::string Sha256Hex(std::string_view text);

// The name=value items of a Cookie header; the first of each name wins.
[[nodiscard]] std::map<std::string, std::string> ParseCookieHeader(std::string_view header);

// Whether text can be an account number: 5 to 12 digits, no leading zero.
[[nodiscard]] bool IsAccountNumber(std::string_view text);

// How each quality's stream is named, and which catalogue size says it is offered; indexed by
// the program's quality number minus one.
struct QualityForm {
    const char* prefix;
    const char* extension;
    uint64_t Song::*size;
};
inline constexpr QualityForm kQualities[] = {
    {"M500", "mp3", &Song::size128},
    {"M800", "mp3", &Song::size320},
    {"A000", "ape", &Song::sizeApe},
    {"F000", "flac", &Song::sizeFlac},
};

}  // namespace vesk_sim
