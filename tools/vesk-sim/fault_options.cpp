/*
 * Turns one WHERE:WHAT option into a StreamFaults or EndpointFaults value and hands it to the
 * simulator. WHAT is split at '=' into a kind and an optional number. WHERE decides between the
 * stream setters and the endpoint setters. Each call builds a fresh faults value that holds only
 * the one fault it parsed.
 */
#include "fault_options.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

namespace vesk_sim {
namespace {

// Accepts only 1 to 15 decimal digits, which stays far below the uint64_t limit, so strtoull
// cannot overflow. Input such as "", "-1" or "2a" gives nullopt.
std::optional<uint64_t> Number(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos ||
        text.size() > 15) {
        return std::nullopt;
    }
    return std::strtoull(std::string(text).c_str(), nullptr, 10);
}

// An exact, case-sensitive match against the listed names; any other name gives nullopt.
std::optional<Endpoint> EndpointNamed(std::string_view name) {
    static constexpr std::pair<std::string_view, Endpoint> kNames[] = {
        {"login", Endpoint::kLogin},
        {"home", Endpoint::kHome},
        {"search", Endpoint::kSearch},
        {"playlists", Endpoint::kPlaylists},
        {"playlistsongs", Endpoint::kPlaylistSongs},
        {"songkey", Endpoint::kSongKey},
        {"avatar", Endpoint::kAvatar},
        {"notice", Endpoint::kNotice},
    };
    for (const auto& [known, endpoint] : kNames) {
        if (name == known) {
            return endpoint;
        }
    }
    return std::nullopt;
}

}  // namespace

bool ApplyFault(Simulator& simulator, const FaultOption& fault) {
    const std::string_view what = fault.what;
    const size_t equals = what.find('=');
    // kind is the text before '=', or all of WHAT when there is no '='. For example, "slow=250"
    // gives kind "slow" and amount 250.
    const std::string_view kind = what.substr(0, equals);
    const std::optional<uint64_t> parsed =
        equals == std::string_view::npos ? std::nullopt : Number(what.substr(equals + 1));
    // value is false both when '=' is absent and when the number after it does not parse. So
    // "slow" and "slow=x" match no branch and return false.
    const bool value = parsed.has_value();
    const uint64_t amount = parsed.value_or(0);
    // A WHAT made only of digits counts as a status only within 100..599. "99" or "700" match no
    // kind and are refused.
    const std::optional<uint64_t> status = Number(kind);
    // A name containing a dot, such as M500003dBd2A0001.mp3, is taken as a stream name.
    const bool isStream = fault.where == "stream" || fault.where.find('.') != std::string::npos;
    if (isStream) {
        StreamFaults faults;
        if (status && *status >= 100 && *status <= 599) {
            faults.errorStatus = static_cast<int>(*status);
        } else if (kind == "empty") {
            faults.emptyReply = true;
        } else if (kind == "slow" && value) {
            faults.firstByteDelayMs = static_cast<int>(amount);
        } else if (kind == "ignore-range") {
            faults.ignoreRange = true;
        } else if (kind == "wrong-range") {
            faults.wrongContentRange = true;
        } else if (kind == "cut" && value) {
            faults.cutAfterBytes = static_cast<int64_t>(amount);
        } else if (kind == "rate" && value) {
            faults.rateLimitBytesPerSecond = static_cast<int64_t>(amount);
        } else if (kind == "no-length") {
            faults.noContentLength = true;
        } else if (kind == "random") {
            faults.randomBytes = true;
        } else {
            return false;
        }
        if (fault.where == "stream") {
            simulator.SetAllStreamFaults(faults);
        } else {
            simulator.SetStreamFaults(fault.where, faults);
        }
        return true;
    }
    // Stream-only kinds such as cut, rate or ignore-range reach this chain and return false here.
    EndpointFaults faults;
    if (status && *status >= 100 && *status <= 599) {
        faults.errorStatus = static_cast<int>(*status);
    } else if (kind == "empty") {
        faults.emptyReply = true;
    } else if (kind == "malformed") {
        faults.malformedJsonp = true;
    } else if (kind == "slow" && value) {
        faults.firstByteDelayMs = static_cast<int>(amount);
    } else {
        return false;
    }
    if (fault.where == "endpoints") {
        simulator.SetAllEndpointFaults(faults);
        return true;
    }
    // An unknown endpoint name returns false before any setter is called, so nothing changes.
    const std::optional<Endpoint> endpoint = EndpointNamed(fault.where);
    if (!endpoint) {
        return false;
    }
    simulator.SetEndpointFaults(*endpoint, faults);
    return true;
}

}  // namespace vesk_sim
