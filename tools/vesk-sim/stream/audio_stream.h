#pragma once

#include <cstdint>
#include <string_view>

// Real audio containers for the streams that carry an audio name, so that what a download
// writes can be read by audio tools: MPEG-1 Layer III frames of silence for ".mp3" (320 kbit/s
// for "M800" names, 128 kbit/s otherwise), a FLAC stream of verbatim frames of quiet noise for
// ".flac", and a Monkey's Audio file of silent frames for ".ape". Each container is exactly the
// asked size, depends only on the name and the size, and any byte range of it is made on its own.
namespace vesk_sim {

enum class AudioForm { kNone, kMp3, kFlac, kApe };

// The container that the name's extension asks for; kNone for every other name.
[[nodiscard]] AudioForm AudioFormOfName(std::string_view name);

// Fills out with length bytes of the container of the stream named name and sized size,
// starting at offset. offset + length must not pass size.
void FillAudioBytes(AudioForm form, std::string_view name, uint64_t size, uint64_t offset,
                    char* out, size_t length);

}  // namespace vesk_sim
