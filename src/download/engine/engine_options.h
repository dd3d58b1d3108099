#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// Settings of the download engine's connections.
struct EngineOptions {
    // Internal path of a PEM file whose certificates are trusted for HTTPS besides the system's.
    std::string extraCaFile;
    long connectTimeoutMs = 15000;
    // A connection that moves less than one byte a second for this long is given up and retried.
    long stallTimeoutSeconds = 30;
    // How often a running task's control file is saved when blocks were written since.
    long controlSaveIntervalMs = 2000;
    // The longest wait a Retry-After of a 429 or 503 reply gets.
    int64_t retryAfterCapSeconds = 30;
};

}  // namespace corvane
