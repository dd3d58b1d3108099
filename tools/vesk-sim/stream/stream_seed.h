#pragma once

#include <cstdint>
#include <string_view>

namespace vesk_sim {

// A stable 64-bit number for a stream name (FNV-1a): the seed of its content and its ETag.
inline uint64_t SeedOfName(std::string_view name) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : name) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    return hash;
}

}  // namespace vesk_sim
