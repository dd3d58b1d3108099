#include "audio_stream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "stream_seed.h"
#include "stream_server.h"

namespace vesk_sim {
namespace {

// A stretch of frames of one byte size.
struct Run {
    uint64_t count = 0;
    uint64_t bytes = 0;
};

// A container: the bytes before its first frame, then its frames, run by run.
struct Layout {
    std::string head;
    std::vector<Run> runs;
    // Set by each form for its frame renderer.
    uint64_t frameCount = 0;
    uint64_t lastBlock = 0;  // FLAC: samples of the last frame; APE: blocks of the last frame
};

void PutLittle(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>(value >> (8 * i)));
    }
}

void PutBig(std::string& out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<char>(value >> (8 * i)));
    }
}

uint64_t SeedWord(uint64_t seed, uint64_t index) {
    uint64_t z = seed + (index + 1) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Filler bytes at a file offset that never hold 0xFF, so that no MPEG or FLAC frame sync can
// be read into them.
void FillNoSync(std::string_view name, uint64_t offset, char* out, size_t length) {
    FillStreamBytes(name, offset, out, length);
    for (size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(out[i]) == 0xFF) {
            out[i] = 0x7F;
        }
    }
}

// ---- MPEG-1 Layer III, 44.1 kHz stereo, no CRC ------------------------------------------------

struct Mp3Rate {
    unsigned bitrateIndex;
    uint64_t frameBytes;  // 144 * bitrate / 44100, without the padding byte
};

Mp3Rate Mp3RateOf(std::string_view name) {
    return name.starts_with("M800") ? Mp3Rate{14, 1044} : Mp3Rate{9, 417};
}

// Frames of the nominal size, the first ones padded by a byte so that the total comes out
// exact; a stream too short for that ends in a cut frame.
Layout Mp3Layout(std::string_view name, uint64_t size) {
    const uint64_t frame = Mp3RateOf(name).frameBytes;
    const uint64_t whole = size / frame;
    const uint64_t rest = size % frame;
    Layout layout;
    if (rest <= whole) {
        layout.runs = {{rest, frame + 1}, {whole - rest, frame}};
    } else {
        layout.runs = {{whole, frame}, {1, rest}};
    }
    return layout;
}

// A frame whose granules code no samples: silence, with the rest of its bytes ancillary data.
void RenderMp3Frame(std::string_view name, uint64_t start, uint64_t bytes, std::string& frame) {
    const Mp3Rate rate = Mp3RateOf(name);
    const bool padded = bytes == rate.frameBytes + 1;
    const uint64_t full = std::max(bytes, rate.frameBytes);
    frame.assign(full, '\0');
    frame[0] = static_cast<char>(0xFF);
    frame[1] = static_cast<char>(0xFB);  // MPEG-1, Layer III, no CRC
    frame[2] = static_cast<char>((rate.bitrateIndex << 4) | (padded ? 0x02 : 0x00));  // 44.1 kHz
    frame[3] = static_cast<char>(0x04);  // stereo, original
    constexpr size_t kSideInfo = 32;
    FillNoSync(name, start + 4 + kSideInfo, frame.data() + 4 + kSideInfo,
               frame.size() - 4 - kSideInfo);
    frame.resize(bytes);
}

// ---- FLAC, 44.1 kHz, 16-bit stereo, blocks of 4096 samples, verbatim subframes ---------------

constexpr uint64_t kFlacBlock = 4096;
constexpr uint64_t kFlacHead = 4 + 4 + 34 + 4;  // "fLaC", STREAMINFO, PADDING header

uint64_t Utf8Length(uint64_t number) {
    return number < 0x80 ? 1 : number < 0x800 ? 2 : number < 0x10000 ? 3 : 4;
}

uint64_t FlacFullFrame(uint64_t number) {
    return 16393 + Utf8Length(number);
}
uint64_t FlacLastFrame(uint64_t number, uint64_t samples) {
    return 11 + Utf8Length(number) + 4 * samples;
}
constexpr uint64_t kFlacMinimum = kFlacHead + 15;

// Whole frames as long as a last frame of at least one sample still fits after them; the last
// frame takes what it can in whole samples and a PADDING block takes the few bytes left over.
Layout FlacLayout(uint64_t size) {
    const uint64_t room = size - kFlacHead;
    uint64_t frames = 0;
    uint64_t used = 0;
    while (used + FlacFullFrame(frames) + FlacLastFrame(frames + 1, 1) <= room) {
        used += FlacFullFrame(frames);
        ++frames;
    }
    const uint64_t rest = room - used;
    const uint64_t samples =
        std::min<uint64_t>(kFlacBlock - 1, (rest - 11 - Utf8Length(frames)) / 4);
    const uint64_t padding = rest - FlacLastFrame(frames, samples);

    Layout layout;
    layout.frameCount = frames + 1;
    layout.lastBlock = samples;
    std::string& head = layout.head;
    head = "fLaC";
    PutBig(head, 34, 4);  // STREAMINFO, not last
    PutBig(head, kFlacBlock, 2);
    PutBig(head, kFlacBlock, 2);
    PutBig(head, 0, 3);  // frame sizes unknown
    PutBig(head, 0, 3);
    const uint64_t totalSamples = frames * kFlacBlock + samples;
    // 20 bits rate, 3 bits channels - 1, 5 bits bits per sample - 1, 36 bits total samples.
    PutBig(head, (44100ull << 44) | (1ull << 41) | (15ull << 36) | totalSamples, 8);
    head.append(16, '\0');                       // no MD5 of the samples
    PutBig(head, (0x81ull << 24) | padding, 4);  // PADDING, last metadata block
    head.append(padding, '\0');

    const uint64_t counts[] = {0x80, 0x800, 0x10000, 0x200000};
    uint64_t first = 0;
    for (const uint64_t end : counts) {
        const uint64_t count = std::min(end, frames) - std::min(first, frames);
        if (count > 0) {
            layout.runs.push_back({count, FlacFullFrame(first)});
        }
        first = end;
    }
    layout.runs.push_back({1, FlacLastFrame(frames, samples)});
    return layout;
}

uint8_t Crc8(const unsigned char* data, size_t length) {
    uint8_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<uint8_t>((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
        }
    }
    return crc;
}

const std::array<uint16_t, 256>& Crc16Table() {
    static const std::array<uint16_t, 256> table = [] {
        std::array<uint16_t, 256> made{};
        for (unsigned i = 0; i < 256; ++i) {
            uint16_t crc = static_cast<uint16_t>(i << 8);
            for (int bit = 0; bit < 8; ++bit) {
                crc = static_cast<uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x8005 : crc << 1);
            }
            made[i] = crc;
        }
        return made;
    }();
    return table;
}

uint16_t Crc16(const unsigned char* data, size_t length) {
    const auto& table = Crc16Table();
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc = static_cast<uint16_t>((crc << 8) ^ table[(crc >> 8) ^ data[i]]);
    }
    return crc;
}

void RenderFlacFrame(std::string_view name, const Layout& layout, uint64_t number,
                     std::string& frame) {
    const bool last = number + 1 == layout.frameCount;
    const uint64_t samples = last ? layout.lastBlock : kFlacBlock;
    frame.clear();
    frame.push_back(static_cast<char>(0xFF));
    frame.push_back(static_cast<char>(0xF8));                // fixed block size
    frame.push_back(static_cast<char>(last ? 0x79 : 0xC9));  // 4096 or 16-bit size; 44.1 kHz
    frame.push_back(static_cast<char>(0x18));                // two independent channels, 16 bits
    if (number < 0x80) {
        frame.push_back(static_cast<char>(number));
    } else {
        const int tail = static_cast<int>(Utf8Length(number)) - 1;
        const unsigned lead = (0xFF00u >> (tail + 1)) & 0xFF;
        frame.push_back(static_cast<char>(lead | (number >> (6 * tail))));
        for (int i = tail - 1; i >= 0; --i) {
            frame.push_back(static_cast<char>(0x80 | ((number >> (6 * i)) & 0x3F)));
        }
    }
    if (last) {
        PutBig(frame, samples - 1, 2);
    }
    frame.push_back(static_cast<char>(
        Crc8(reinterpret_cast<const unsigned char*>(frame.data()), frame.size())));
    const uint64_t seed = SeedOfName(name);
    const size_t subframe = frame.size();
    frame.resize(subframe + 2 * (1 + 2 * samples));
    for (int channel = 0; channel < 2; ++channel) {
        char* out = frame.data() + subframe + channel * (1 + 2 * samples);
        *out++ = 0x02;  // verbatim, no wasted bits
        for (uint64_t i = 0; i < samples; ++i) {
            const uint64_t word = SeedWord(seed, number * kFlacBlock + i);
            // Quiet noise, about 24 dB below full scale.
            const int16_t sample =
                static_cast<int16_t>(static_cast<int16_t>(word >> (16 * channel)) / 16);
            *out++ = static_cast<char>(static_cast<uint16_t>(sample) >> 8);
            *out++ = static_cast<char>(sample);
        }
    }
    PutBig(frame, Crc16(reinterpret_cast<const unsigned char*>(frame.data()), frame.size()), 2);
}

// ---- Monkey's Audio 3.99, 44.1 kHz, 16-bit stereo --------------------------------------------

constexpr uint64_t kApeBlocksPerFrame = 73728;
constexpr uint64_t kApeFrameBytes = 184320;  // about what a frame of music packs into
constexpr uint64_t kApeFixedHead = 52 + 24 + 44;
constexpr uint64_t kApeMinimum = kApeFixedHead + 4 + 64;

// Frames of one size but the last, which also takes the rest; the seek table before them
// grows with their number.
Layout ApeLayout(uint64_t size) {
    const uint64_t room = size - kApeFixedHead;
    const uint64_t frames = std::max<uint64_t>(1, room / (kApeFrameBytes + 4));
    const uint64_t dataBytes = room - 4 * frames;
    const uint64_t lastBytes = dataBytes - (frames - 1) * kApeFrameBytes;
    const uint64_t lastBlocks = std::clamp<uint64_t>(
        kApeBlocksPerFrame * lastBytes / kApeFrameBytes, 1, kApeBlocksPerFrame);
    const uint64_t blocks = (frames - 1) * kApeBlocksPerFrame + lastBlocks;

    Layout layout;
    layout.frameCount = frames;
    layout.lastBlock = lastBlocks;
    std::string& head = layout.head;
    head = "MAC ";
    PutLittle(head, 3990, 2);
    PutLittle(head, 0, 2);
    PutLittle(head, 52, 4);  // descriptor bytes
    PutLittle(head, 24, 4);  // header bytes
    PutLittle(head, 4 * frames, 4);
    PutLittle(head, 44, 4);  // the WAV header kept from the source
    PutLittle(head, dataBytes & 0xFFFFFFFF, 4);
    PutLittle(head, dataBytes >> 32, 4);
    PutLittle(head, 0, 4);     // no terminating data
    head.append(16, '\0');     // no MD5
    PutLittle(head, 2000, 2);  // "normal" compression
    PutLittle(head, 0, 2);
    PutLittle(head, kApeBlocksPerFrame, 4);
    PutLittle(head, lastBlocks, 4);
    PutLittle(head, frames, 4);
    PutLittle(head, 16, 2);
    PutLittle(head, 2, 2);
    PutLittle(head, 44100, 4);
    const uint64_t firstFrame = kApeFixedHead + 4 * frames;
    for (uint64_t i = 0; i < frames; ++i) {
        PutLittle(head, firstFrame + i * kApeFrameBytes, 4);
    }
    const uint64_t pcmBytes = blocks * 4;
    head += "RIFF";
    PutLittle(head, 36 + pcmBytes, 4);
    head += "WAVEfmt ";
    PutLittle(head, 16, 4);
    PutLittle(head, 1, 2);  // PCM
    PutLittle(head, 2, 2);
    PutLittle(head, 44100, 4);
    PutLittle(head, 44100 * 4, 4);
    PutLittle(head, 4, 2);
    PutLittle(head, 16, 2);
    head += "data";
    PutLittle(head, pcmBytes, 4);

    layout.runs = {{frames - 1, kApeFrameBytes}, {1, lastBytes}};
    return layout;
}

// The CRC a frame of silence carries: CRC-32 of its zero PCM bytes, shifted right by one.
uint32_t SilenceCrc(uint64_t blocks) {
    static std::mutex mutex;
    static std::map<uint64_t, uint32_t> known;
    std::lock_guard lock(mutex);
    const auto found = known.find(blocks);
    if (found != known.end()) {
        return found->second;
    }
    uint32_t crc = 0xFFFFFFFF;
    for (uint64_t i = 0; i < blocks * 4; ++i) {
        for (int bit = 0; bit < 8; ++bit) {  // a zero byte changes nothing before the shifts
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
    }
    const uint32_t value = (crc ^ 0xFFFFFFFF) >> 1;
    known.emplace(blocks, value);
    return value;
}

// A frame whose special code says that both channels are silent: the CRC word with its top bit
// set, the code, then bytes the decoder does not read.
void RenderApeFrame(std::string_view name, const Layout& layout, uint64_t number, uint64_t start,
                    uint64_t bytes, std::string& frame) {
    const bool last = number + 1 == layout.frameCount;
    frame.clear();
    PutLittle(frame, SilenceCrc(last ? layout.lastBlock : kApeBlocksPerFrame) | 0x80000000u, 4);
    PutLittle(frame, 3, 4);  // left and right silent
    frame.resize(bytes);
    FillStreamBytes(name, start + 8, frame.data() + 8, bytes - 8);
}

}  // namespace

AudioForm AudioFormOfName(std::string_view name) {
    if (name.ends_with(".mp3")) {
        return AudioForm::kMp3;
    }
    if (name.ends_with(".flac")) {
        return AudioForm::kFlac;
    }
    if (name.ends_with(".ape")) {
        return AudioForm::kApe;
    }
    return AudioForm::kNone;
}

void FillAudioBytes(AudioForm form, std::string_view name, uint64_t size, uint64_t offset,
                    char* out, size_t length) {
    // A stream too small for its container holds the start of the smallest one.
    Layout layout;
    switch (form) {
        case AudioForm::kMp3:
            layout = Mp3Layout(name, size);
            break;
        case AudioForm::kFlac:
            layout = FlacLayout(std::max(size, kFlacMinimum));
            break;
        case AudioForm::kApe:
            layout = ApeLayout(std::max(size, kApeMinimum));
            break;
        case AudioForm::kNone:
            FillStreamBytes(name, offset, out, length);
            return;
    }
    const uint64_t end = offset + length;
    if (offset < layout.head.size()) {
        const size_t take =
            static_cast<size_t>(std::min<uint64_t>(layout.head.size(), end) - offset);
        std::memcpy(out, layout.head.data() + offset, take);
        out += take;
        offset += take;
    }
    uint64_t start = layout.head.size();
    uint64_t number = 0;
    std::string frame;
    for (const Run& run : layout.runs) {
        if (offset >= end) {
            break;
        }
        const uint64_t runEnd = start + run.count * run.bytes;
        if (offset >= runEnd) {
            start = runEnd;
            number += run.count;
            continue;
        }
        uint64_t index = (offset - start) / run.bytes;
        while (index < run.count && offset < end) {
            const uint64_t frameStart = start + index * run.bytes;
            switch (form) {
                case AudioForm::kMp3:
                    RenderMp3Frame(name, frameStart, run.bytes, frame);
                    break;
                case AudioForm::kFlac:
                    RenderFlacFrame(name, layout, number + index, frame);
                    break;
                default:
                    RenderApeFrame(name, layout, number + index, frameStart, run.bytes, frame);
                    break;
            }
            const uint64_t within = offset - frameStart;
            const size_t take =
                static_cast<size_t>(std::min<uint64_t>(run.bytes - within, end - offset));
            std::memcpy(out, frame.data() + within, take);
            out += take;
            offset += take;
            ++index;
        }
        start = runEnd;
        number += run.count;
    }
}

}  // namespace vesk_sim
