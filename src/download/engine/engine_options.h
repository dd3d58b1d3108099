#pragma once

#include <string>

namespace corvane {

// Settings of the download engine's connections.
struct EngineOptions {
    // Internal path of a PEM file whose certificates are trusted for HTTPS besides the system's.
    std::string extraCaFile;
    long connectTimeoutMs = 15000;
    // A connection that moves less than one byte a second for this long is given up and retried.
    long stallTimeoutSeconds = 30;
};

}  // namespace corvane
