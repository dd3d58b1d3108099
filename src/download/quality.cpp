/*
 * Maps a quality number from 1 to 4 to a fixed set of four texts, which the other functions read
 * one field at a time; any other number gives empty views.
 */
#include "download/quality.h"

namespace corvane {

QualityTraits TraitsOf(int quality) {
    switch (quality) {
        case 1:
            return {"128mp3", "M500", ".mp3?vkey=", ".mp3"};
        case 2:
            return {"320mp3", "M800", ".mp3?vkey=", ".mp3"};
        case 3:
            return {"ape", "A000", ".ape?vkey=", ".ape"};
        case 4:
            return {"flac", "F000", ".flac?vkey=", ".flac"};
        default:
            return {};
    }
}

std::string_view QualityExtension(int quality) {
    return TraitsOf(quality).extension;
}

bool RowHasQuality(int quality, std::string_view formatTags) {
    const std::string_view tag = TraitsOf(quality).tag;
    // An empty tag would be found in any text, so an unknown quality is rejected first.
    return !tag.empty() && formatTags.find(tag) != std::string_view::npos;
}

}  // namespace corvane
