#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Whether a server's certificate chain (DER, the server's own certificate first) leads to one of
// the PEM certificates in caFile, is valid now, is meant for a TLS server (its extended key
// usage, when it has one, names server authentication) and names host (a name or an
// address). Only the
// file's certificates are trusted here: this decides about servers that the system's
// authorities already refused.
[[nodiscard]] bool ChainTrustedByCaFile(const std::vector<std::string>& derChain,
                                        const std::filesystem::path& caFile, std::string_view host);

}  // namespace corvane
