/*
 * Produces deterministic stream bytes from a name. FillStreamBytes expands the name's seed into
 * pseudo-random words. FillServedBytes hands off to the audio container code for the form the name
 * asks for. StreamSha256 hashes the served bytes.
 */
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include <openssl/evp.h>

#include "audio_stream.h"
#include "stream_seed.h"
#include "stream_server.h"

namespace vesk_sim {
namespace {

// splitmix64: every 8-byte word of a stream depends only on the seed and the word's index, so
// any range can be produced without the bytes before it.
uint64_t WordAt(uint64_t seed, uint64_t index) {
    uint64_t z = seed + (index + 1) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Little-endian whatever the host, because the bytes come from shifts, so the stream is the same
// on every platform.
void StoreLittleEndian(uint64_t word, unsigned char* out) {
    for (int i = 0; i < 8; ++i) {
        out[i] = static_cast<unsigned char>(word >> (8 * i));
    }
}

}  // namespace

void FillStreamBytes(std::string_view name, uint64_t offset, char* out, size_t length) {
    const uint64_t seed = SeedOfName(name);
    auto* target = reinterpret_cast<unsigned char*>(out);
    unsigned char word[8];
    // Each pass emits what remains of one 8-byte word, and only whole aligned words go straight to
    // out. For example, offset 13 and length 10 take bytes 5 to 7 of word 1, then bytes 0 to 6 of
    // word 2.
    while (length > 0) {
        const uint64_t index = offset / 8;
        const size_t skip = offset % 8;
        const size_t take = std::min<size_t>(8 - skip, length);
        if (take == 8) {
            StoreLittleEndian(WordAt(seed, index), target);
        } else {
            StoreLittleEndian(WordAt(seed, index), word);
            std::memcpy(target, word + skip, take);
        }
        target += take;
        offset += take;
        length -= take;
    }
}

void FillServedBytes(std::string_view name, uint64_t size, uint64_t offset, char* out,
                     size_t length) {
    FillAudioBytes(AudioFormOfName(name), name, size, offset, out, length);
}

std::string StreamSha256(std::string_view name, uint64_t size) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    // Hashes in 1 MiB pieces, so memory stays fixed whatever the size. The digest covers the
    // served form, including any audio container, not the plain FillStreamBytes stream.
    std::vector<char> chunk(1 << 20);
    for (uint64_t offset = 0; offset < size;) {
        const size_t length = static_cast<size_t>(std::min<uint64_t>(chunk.size(), size - offset));
        FillServedBytes(name, size, offset, chunk.data(), length);
        EVP_DigestUpdate(context, chunk.data(), length);
        offset += length;
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int digestLength = 0;
    EVP_DigestFinal_ex(context, digest.data(), &digestLength);
    EVP_MD_CTX_free(context);
    std::string hex;
    for (unsigned int i = 0; i < digestLength; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

}  // namespace vesk_sim
