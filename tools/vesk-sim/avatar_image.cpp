/*
 * Builds a small PNG avatar for the simulator: a disc on a pale background, with colours taken
 * from the CRC-32 of the uin so each uin always gets the same picture. MakeAvatarPng fills raw RGB
 * rows, StoredZlib wraps them in a zlib stream of uncompressed deflate blocks, and AppendChunk
 * frames the IHDR, IDAT and IEND chunks, each closed by the Crc32 of its type and data.
 */
#include "avatar_image.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vesk_sim {
namespace {

uint32_t Crc32(std::string_view bytes) {
    // The 256-entry CRC-32 table is built once, on the first call.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> made{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            made[n] = c;
        }
        return made;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

void AppendBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

void AppendChunk(std::string& png, std::string_view type, std::string_view data) {
    AppendBigEndian(png, static_cast<uint32_t>(data.size()));
    std::string typed(type);
    typed += data;
    png += typed;
    // A PNG chunk's CRC covers its type and data but not its length.
    AppendBigEndian(png, Crc32(typed));
}

// A zlib stream of stored (uncompressed) deflate blocks: small code, valid everywhere.
std::string StoredZlib(std::string_view raw) {
    std::string out = "\x78\x01";
    uint32_t a = 1;
    uint32_t b = 0;
    for (const char byte : raw) {
        // Adler-32 sums of the raw bytes, written big-endian after the last block as zlib
        // requires.
        a = (a + static_cast<unsigned char>(byte)) % 65521;
        b = (b + a) % 65521;
    }
    size_t offset = 0;
    // Each stored block holds at most 65535 bytes, preceded by a final-block flag, LEN
    // little-endian and then its ones' complement; the do-while still emits one empty final block
    // for empty input.
    do {
        const size_t length = std::min<size_t>(65535, raw.size() - offset);
        const bool last = offset + length == raw.size();
        out += static_cast<char>(last ? 1 : 0);
        out += static_cast<char>(length & 0xFF);
        out += static_cast<char>(length >> 8);
        out += static_cast<char>(~length & 0xFF);
        out += static_cast<char>((~length >> 8) & 0xFF);
        out.append(raw.substr(offset, length));
        offset += length;
    } while (offset < raw.size());
    AppendBigEndian(out, (b << 16) | a);
    return out;
}

}  // namespace

std::string MakeAvatarPng(std::string_view uin, int side) {
    const uint32_t seed = Crc32(uin);
    // Each channel is 40 plus seven bits of the seed, so it lies in 40..167.
    const unsigned char disc[3] = {static_cast<unsigned char>(40 + (seed & 0x7F)),
                                   static_cast<unsigned char>(40 + ((seed >> 8) & 0x7F)),
                                   static_cast<unsigned char>(40 + ((seed >> 16) & 0x7F))};
    std::string raw;
    // Each row is one filter byte plus three bytes per pixel, so side 64 gives 64 * 193 = 12352
    // bytes.
    raw.reserve(static_cast<size_t>(side) * (side * 3 + 1));
    const double centre = (side - 1) / 2.0;
    const double radius = side * 0.38;
    for (int y = 0; y < side; ++y) {
        raw += '\0';  // filter type none
        for (int x = 0; x < side; ++x) {
            const double dx = x - centre;
            const double dy = y - centre;
            const bool inside = dx * dx + dy * dy <= radius * radius;
            for (const unsigned char channel : disc) {
                // Outside the disc, a channel becomes 255 minus a third of its value, so 100 gives
                // 222, a light shade of the disc colour.
                raw += static_cast<char>(inside ? channel : 255 - channel / 3);
            }
        }
    }
    std::string header;
    AppendBigEndian(header, static_cast<uint32_t>(side));
    AppendBigEndian(header, static_cast<uint32_t>(side));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace

    std::string png = "\x89PNG\r\n\x1a\n";
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", StoredZlib(raw));
    AppendChunk(png, "IEND", "");
    return png;
}

}  // namespace vesk_sim
