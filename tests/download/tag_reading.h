/*
 * Test helpers that read back what a written song file holds: the title, artist and album as
 * TagLib sees them, and the audio with the tags cut away. ReadStoredTags opens the file with the
 * TagLib class matching its SongFormat and fills only the fields it finds. ReadBytes and
 * WriteBytes move whole files to and from strings. AudioPart cuts the tag out of such a string by
 * walking the format's own header bytes.
 */
#pragma once

#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/xiphcomment.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "download/song_tags.h"

namespace corvane::testing {

// The three fields as TagLib reads them back from a file, in UTF-8, and how the MP3 ones are
// stored: "2.3 UTF-16" when every frame of them is ID3v2.3 with UTF-16 text.
struct StoredTags {
    std::string title;
    std::string artist;
    std::string album;
    std::string mp3Form;
};

inline StoredTags ReadStoredTags(const std::filesystem::path& file, SongFormat format) {
    StoredTags stored;
    // Same order as the ids and names arrays below, so index i fills title, then artist, then
    // album.
    std::string* fields[] = {&stored.title, &stored.artist, &stored.album};
    if (format == SongFormat::kMp3) {
        TagLib::MPEG::File mp3(file.c_str());
        if (!mp3.hasID3v2Tag()) {
            // With no ID3v2 tag, every field and mp3Form stay empty.
            return stored;
        }
        TagLib::ID3v2::Tag* tag = mp3.ID3v2Tag();
        // Starts true and is narrowed by each frame present, so a tag holding none of the three
        // frames still reads as UTF-16.
        bool utf16 = true;
        const char* ids[] = {"TIT2", "TPE1", "TALB"};
        for (int i = 0; i < 3; ++i) {
            const auto& frames = tag->frameListMap()[ids[i]];
            if (!frames.isEmpty()) {
                *fields[i] = frames.front()->toString().to8Bit(true);
                const auto* text =
                    dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(frames.front());
                // A frame that is not a text identification frame also turns the form into
                // "other".
                utf16 = utf16 && text != nullptr && text->textEncoding() == TagLib::String::UTF16;
            }
        }
        // For example, major version 3 with UTF-16 frames gives "2.3 UTF-16", and version 4 gives
        // "2.4 …".
        stored.mp3Form =
            "2." + std::to_string(tag->header()->majorVersion()) + (utf16 ? " UTF-16" : " other");
    } else if (format == SongFormat::kFlac) {
        TagLib::FLAC::File flac(file.c_str());
        if (flac.xiphComment() != nullptr) {
            const auto& map = flac.xiphComment()->fieldListMap();
            const char* names[] = {"TITLE", "ARTIST", "ALBUM"};
            for (int i = 0; i < 3; ++i) {
                const auto found = map.find(names[i]);
                // Only the first value of a field is kept, and an empty value list leaves the
                // field empty.
                if (found != map.end() && !found->second.isEmpty()) {
                    *fields[i] = found->second.front().to8Bit(true);
                }
            }
        }
    } else if (format == SongFormat::kApe) {
        TagLib::APE::File ape(file.c_str());
        if (ape.APETag() != nullptr) {
            const auto& map = ape.APETag()->itemListMap();
            const char* names[] = {"TITLE", "ARTIST", "ALBUM"};
            for (int i = 0; i < 3; ++i) {
                const auto found = map.find(names[i]);
                if (found != map.end()) {
                    *fields[i] = found->second.toString().to8Bit(true);
                }
            }
        }
    }
    return stored;
}

inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The audio of a song file without its tags: an MP3 from its first byte after the ID3v2 tag,
// a FLAC from its first frame after the metadata blocks, a Monkey's Audio file up to the APE
// tag at its end. Empty when the layout cannot be followed.
inline std::string AudioPart(const std::string& bytes, SongFormat format) {
    // Reads as unsigned so the shifts below do not sign-extend; it does no bounds check of its
    // own.
    const auto byte = [&](size_t at) { return static_cast<uint8_t>(bytes[at]); };
    if (format == SongFormat::kMp3) {
        // A file with no ID3v2 header is all audio.
        if (!bytes.starts_with("ID3")) {
            return bytes;
        }
        if (bytes.size() < 10) {
            return {};
        }
        // The size uses 7 bits per byte, and the 10-byte header is added. For example, size bytes
        // 00 00 02 01 give 2<<7|1 = 257, so the audio starts at 267.
        size_t size = 10 + ((byte(6) & 0x7F) << 21 | (byte(7) & 0x7F) << 14 |
                            (byte(8) & 0x7F) << 7 | (byte(9) & 0x7F));
        // Flag 0x10 marks a 10-byte footer after the tag.
        size += (byte(5) & 0x10) != 0 ? 10 : 0;
        return size <= bytes.size() ? bytes.substr(size) : std::string();
    }
    if (format == SongFormat::kFlac) {
        if (!bytes.starts_with("fLaC")) {
            return {};
        }
        size_t at = 4;
        for (bool last = false; !last;) {
            if (at + 4 > bytes.size()) {
                return {};
            }
            // Each block header has a top bit marking the last block, then a 3-byte big-endian
            // length. For example, 00 00 22 moves `at` forward by 4+34 = 38.
            last = (byte(at) & 0x80) != 0;
            at += 4 + (byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3));
        }
        return at <= bytes.size() ? bytes.substr(at) : std::string();
    }
    // The APE footer is the last 32 bytes. Bytes 12–15 hold the tag size, little-endian, which
    // counts the items and the footer.
    const size_t footer = bytes.size() >= 32 ? bytes.size() - 32 : 0;
    if (bytes.size() < 32 || bytes.compare(footer, 8, "APETAGEX") != 0) {
        return bytes;
    }
    size_t tagSize = byte(footer + 12) | byte(footer + 13) << 8 | byte(footer + 14) << 16 |
                     static_cast<size_t>(byte(footer + 15)) << 24;
    tagSize += (byte(footer + 23) & 0x80) != 0 ? 32 : 0;  // a header before the items
    // A size larger than the file gives an empty string.
    return tagSize <= bytes.size() ? bytes.substr(0, bytes.size() - tagSize) : std::string();
}

}  // namespace corvane::testing
