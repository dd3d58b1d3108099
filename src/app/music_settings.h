#pragma once

#include <string>

namespace corvane {

// The settings as the program uses them; the INI file stores each one as text.
struct MusicSettings {
    std::string setdir;      // download folder, internal path
    int downth = 3;          // threads per download
    int nametype = 2;        // naming rule 1 to 5 (0 when none is chosen)
    std::string customname;  // template of naming rule 5
    bool downlrc = true;     // lyrics menu switch
    int downnum = 3;         // simultaneous downloads
    bool writetags = true;   // song tags written into finished downloads
};

// The value of a settings text read as an integer: leading spaces, an optional sign, then the
// leading digits; 0 when the text does not begin with a number. Clamped to the int range.
[[nodiscard]] int SettingInteger(const std::string& text);

}  // namespace corvane
