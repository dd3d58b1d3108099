#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "download/engine/multi_task_downloader.h"

namespace corvane::testing {

// Collects one task's progress reports and waits for its final one.
class DownloadProbe {
public:
    [[nodiscard]] ProgressCallback Callback() {
        return [this](int number, int status, int64_t total, int64_t downloaded) {
            std::lock_guard guard(mutex_);
            if (status == 1) {
                ++progressReports_;
                lastDownloaded_ = downloaded;
                return;
            }
            finals_.push_back({number, status, total, downloaded});
            ended_.notify_all();
        };
    }

    struct Final {
        int number = 0;
        int status = 0;
        int64_t total = 0;
        int64_t downloaded = 0;
    };

    // The final report, or status 99 when none came within the timeout.
    [[nodiscard]] Final WaitForFinal(std::chrono::seconds timeout = std::chrono::seconds(60)) {
        std::unique_lock guard(mutex_);
        if (!ended_.wait_for(guard, timeout, [&] { return !finals_.empty(); })) {
            return Final{0, 99, 0, 0};
        }
        return finals_.front();
    }
    [[nodiscard]] size_t FinalCount() {
        std::lock_guard guard(mutex_);
        return finals_.size();
    }
    [[nodiscard]] int64_t LastDownloaded() {
        std::lock_guard guard(mutex_);
        return lastDownloaded_;
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<Final> finals_;
    int progressReports_ = 0;
    int64_t lastDownloaded_ = 0;
};

// SHA-256 of a file as lower-case hexadecimal.
inline std::string FileSha256(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    std::vector<char> chunk(1 << 20);
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        EVP_DigestUpdate(context, chunk.data(), static_cast<size_t>(in.gcount()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

}  // namespace corvane::testing
