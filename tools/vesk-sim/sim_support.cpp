/*
 * Shared helpers for the simulator: random letters and digits from OpenSSL's generator, upper-case
 * SHA-256 hex, Cookie header parsing, and the account-number check that sign-in applies.
 */
#include "sim_support.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>

namespace vesk_sim {

std::string RandomText(size_t length) {
    static constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string bytes(length, '\0');
    // Each random byte is then reduced modulo the 62 letters; byte 200 gives 200 % 62 = 14, the
    // letter O.
    RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(length));
    for (char& c : bytes) {
        c = kLetters[static_cast<unsigned char>(c) % kLetters.size()];
    }
    return bytes;
}

std::string Sha256Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        // pair holds two digits and the terminator, so each digest byte adds exactly two
        // characters.
        std::snprintf(pair, sizeof pair, "%02X", digest[i]);
        hex += pair;
    }
    return hex;
}

std::map<std::string, std::string> ParseCookieHeader(std::string_view header) {
    std::map<std::string, std::string> cookies;
    while (!header.empty()) {
        const size_t end = header.find(';');
        std::string_view item = header.substr(0, end);
        header = end == std::string_view::npos ? std::string_view{} : header.substr(end + 1);
        // Only leading spaces are dropped; a trailing space stays in the value, and an item
        // without '=' is skipped.
        while (!item.empty() && item.front() == ' ') {
            item.remove_prefix(1);
        }
        const size_t equals = item.find('=');
        if (equals != std::string_view::npos) {
            // emplace leaves an existing name alone, so in "a=1; a=2" the value 1 is kept.
            cookies.emplace(std::string(item.substr(0, equals)),
                            std::string(item.substr(equals + 1)));
        }
    }
    return cookies;
}

bool IsAccountNumber(std::string_view text) {
    return text.size() >= 5 && text.size() <= 12 &&
           text.find_first_not_of("0123456789") == std::string_view::npos && text.front() != '0';
}

}  // namespace vesk_sim
