#pragma once

#include <string_view>

namespace corvane {

// The quality a song is downloaded in, as the song menu numbers it.
enum class Quality { Mp3_128 = 1, Mp3_320 = 2, Ape = 3, Flac = 4 };

// What one quality looks for and builds; empty texts for a number outside 1 to 4.
struct QualityTraits {
    std::string_view tag;            // in the row's format-tags cell
    std::string_view streamPrefix;   // before the mid in the stream address
    std::string_view extensionPart;  // after the mid, up to the key
    std::string_view extension;      // of the saved file
};

[[nodiscard]] QualityTraits TraitsOf(int quality);

// The extension of the saved file: ".mp3", ".mp3", ".ape", ".flac"; empty outside 1 to 4.
[[nodiscard]] std::string_view QualityExtension(int quality);

// Whether a row's format-tags cell offers the quality (a case-sensitive substring test).
[[nodiscard]] bool RowHasQuality(int quality, std::string_view formatTags);

}  // namespace corvane
