#pragma once

#include <string>
#include <string_view>

namespace corvane {

// The folder, beside a download's final file, that holds the files of unfinished downloads. The
// completed list shows only the files directly in the download folder, so nothing in here ever
// looks like a song.
inline constexpr std::string_view INCOMPLETE_FOLDER = ".incomplete";
inline constexpr std::string_view PARTIAL_SUFFIX = ".part";
inline constexpr std::string_view CONTROL_SUFFIX = ".ctl";

// Where the bytes of the download whose final file is finalPath are written until they are
// whole: <folder of finalPath>\.incomplete\<name>.part, where <name> is the final file name with
// every "." turned into "_" (so that no ".mp3", ".ape" or ".flac" is left in it), shortened when
// long, and a hash of the whole final path that keeps two final names from sharing a partial.
[[nodiscard]] std::string PartialPathFor(std::string_view finalPath);

// The control file beside that partial: the same name with ".ctl" instead of ".part".
[[nodiscard]] std::string ControlPathFor(std::string_view finalPath);

// The .incomplete folder of a download folder.
[[nodiscard]] std::string IncompleteFolderOf(std::string_view downloadFolder);

}  // namespace corvane
