#pragma once

#include <string>

#include "app/music_settings.h"
#include "app/settings_store.h"

namespace corvane {

// The settings window's fields as typed: texts are stored exactly as they stand.
struct SettingsForm {
    std::string setdir;
    std::string downnum;
    std::string downth;
    std::string customname;
    int checkedNaming = 0;  // 1 to 5, 0 when no naming choice is checked
    bool downlrc = false;
    bool writetags = false;
};

// The fields as the window shows them for loaded settings. A naming rule outside 1 to 5
// checks no choice.
[[nodiscard]] SettingsForm FormFromSettings(const MusicSettings& settings);

// Whether Apply must first ask about a custom template without "%歌曲名%", which would give
// every song the same file name.
[[nodiscard]] bool TemplateLacksSongTitle(const SettingsForm& form);

// The label of the first text field holding a line break or another control character, which
// the settings file cannot hold; empty when there is none.
[[nodiscard]] std::string FieldWithControlCharacter(const SettingsForm& form);

// Stores the form: makes "song" under the program folder when the folder field is empty,
// then writes setdir, downnum, downth, customname, nametype, downlrc and writetags in one
// replacement of the file. False, with failure saying why, when nothing could be stored.
[[nodiscard]] bool StoreSettingsForm(const SettingsStore& store, const SettingsForm& form,
                                     std::string* failure = nullptr);

// Whether a folder chosen in the folder dialog lies on drive C, which needs a question first.
[[nodiscard]] bool FolderOnDriveC(std::string_view folder);

}  // namespace corvane
