#include "download/song_tags.h"

#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/code_page.h"

namespace corvane {
namespace {

// One field by the names each tag kind gives it.
struct Field {
    const char* id3Frame;
    const char* vorbisName;
    const char* apeName;
    std::string SongTags::*value;
};
constexpr std::array<Field, 3> kFields = {{
    {"TIT2", "TITLE", "Title", &SongTags::title},
    {"TPE1", "ARTIST", "Artist", &SongTags::artist},
    {"TALB", "ALBUM", "Album", &SongTags::album},
}};

TagLib::String Unicode(const std::string& internalText) {
    return TagLib::String(GbkToUtf8(internalText), TagLib::String::UTF8);
}

bool HasAudio(const TagLib::AudioProperties* properties) {
    return properties != nullptr && properties->sampleRate() > 0 && properties->channels() > 0;
}

// Visits the fields to write that the file lacks; returns how many there were.
template <typename Lacks, typename Write>
int EachMissingField(const SongTags& tags, Lacks lacks, Write write) {
    int missing = 0;
    for (const Field& field : kFields) {
        const std::string& value = tags.*field.value;
        if (!value.empty() && lacks(field)) {
            ++missing;
            write(field, Unicode(value));
        }
    }
    return missing;
}

// An MPEG file must start its audio with a frame right after an ID3v2 tag at its start (or at
// its first byte): TagLib otherwise searches the whole file for something that looks like a
// frame and finds one in random bytes now and then.
bool Mp3StartsWithFrame(TagLib::MPEG::File& file) {
    long audioStart = 0;
    if (file.hasID3v2Tag()) {
        audioStart = static_cast<long>(file.ID3v2Tag()->header()->completeTagSize());
    }
    return file.firstFrameOffset() == audioStart;
}

int Mp3(const std::filesystem::path& path, const SongTags& tags, bool write, bool& saved) {
    TagLib::MPEG::File file(path.c_str(), true, TagLib::AudioProperties::Fast);
    if (!file.isValid() || !HasAudio(file.audioProperties()) || !Mp3StartsWithFrame(file)) {
        return -1;
    }
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
    const int missing = EachMissingField(
        tags,
        [&](const Field& field) {
            const TagLib::ID3v2::FrameList& frames = tag->frameListMap()[field.id3Frame];
            return std::none_of(frames.begin(), frames.end(), [](const TagLib::ID3v2::Frame* f) {
                return !f->toString().isEmpty();
            });
        },
        [&](const Field& field, const TagLib::String& value) {
            if (!write) {
                return;
            }
            tag->removeFrames(field.id3Frame);
            auto* frame =
                new TagLib::ID3v2::TextIdentificationFrame(field.id3Frame, TagLib::String::UTF16);
            frame->setText(value);
            tag->addFrame(frame);
        });
    if (write && missing > 0) {
        // Only the ID3v2 tag, as version 2.3; an ID3v1 or APE tag the file has stays untouched.
        saved = file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v3,
                          TagLib::File::DoNotDuplicate);
    }
    return missing;
}

int Flac(const std::filesystem::path& path, const SongTags& tags, bool write, bool& saved) {
    TagLib::FLAC::File file(path.c_str(), true, TagLib::AudioProperties::Fast);
    if (!file.isValid() || !HasAudio(file.audioProperties())) {
        return -1;
    }
    TagLib::Ogg::XiphComment* comment = file.xiphComment(true);
    const int missing = EachMissingField(
        tags,
        [&](const Field& field) {
            const auto& map = comment->fieldListMap();
            const auto found = map.find(field.vorbisName);
            return found == map.end() || found->second.toString("").isEmpty();
        },
        [&](const Field& field, const TagLib::String& value) {
            if (write) {
                comment->addField(field.vorbisName, value, true);
            }
        });
    if (write && missing > 0) {
        saved = file.save();
    }
    return missing;
}

int Ape(const std::filesystem::path& path, const SongTags& tags, bool write, bool& saved) {
    TagLib::APE::File file(path.c_str(), true, TagLib::AudioProperties::Fast);
    if (!file.isValid() || !HasAudio(file.audioProperties())) {
        return -1;
    }
    TagLib::APE::Tag* tag = file.APETag(true);
    const int missing = EachMissingField(
        tags,
        [&](const Field& field) {
            // Item keys compare without regard to case; TagLib keeps them upper-cased.
            const auto& map = tag->itemListMap();
            const auto found = map.find(TagLib::String(field.apeName).upper());
            return found == map.end() || found->second.toString().isEmpty();
        },
        [&](const Field& field, const TagLib::String& value) {
            if (write) {
                tag->addValue(field.apeName, value, true);
            }
        });
    if (write && missing > 0) {
        saved = file.save();
    }
    return missing;
}

// The number of missing fields, or -1 when the file is not audio of its format.
int Visit(const std::filesystem::path& path, SongFormat format, const SongTags& tags, bool write,
          bool& saved) {
    switch (format) {
        case SongFormat::kMp3:
            return Mp3(path, tags, write, saved);
        case SongFormat::kFlac:
            return Flac(path, tags, write, saved);
        case SongFormat::kApe:
            return Ape(path, tags, write, saved);
        case SongFormat::kNone:
            break;
    }
    return -1;
}

}  // namespace

SongFormat SongFormatOfName(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return SongFormat::kNone;
    }
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "mp3") {
        return SongFormat::kMp3;
    }
    if (extension == "flac") {
        return SongFormat::kFlac;
    }
    if (extension == "ape") {
        return SongFormat::kApe;
    }
    return SongFormat::kNone;
}

TagNeed InspectSongFile(const std::filesystem::path& file, SongFormat format,
                        const SongTags& tags) {
    bool saved = false;
    const int missing = Visit(file, format, tags, false, saved);
    return missing < 0    ? TagNeed::kNotAudio
           : missing == 0 ? TagNeed::kNothingMissing
                          : TagNeed::kFieldsMissing;
}

bool FillMissingTags(const std::filesystem::path& file, SongFormat format, const SongTags& tags) {
    bool saved = false;
    const int missing = Visit(file, format, tags, true, saved);
    return missing == 0 || (missing > 0 && saved);
}

}  // namespace corvane
