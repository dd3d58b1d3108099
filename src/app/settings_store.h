#pragma once

#include <string>
#include <string_view>

#include "app/music_settings.h"
#include "platform/data_places.h"
#include "platform/ini_profile.h"

namespace corvane {

// The settings file, section "musicset": "data\musicsetting.ini" beside a portable program, or
// where the desktop keeps settings for an installed one.
class SettingsStore {
public:
    // programFolder: internal path of the folder that holds the executable, no trailing "\";
    // the portable layout.
    explicit SettingsStore(std::string programFolder);
    explicit SettingsStore(DataPlaces places);

    [[nodiscard]] const std::string& ProgramFolder() const { return places_.programFolder; }
    [[nodiscard]] const DataPlaces& Places() const { return places_; }
    [[nodiscard]] std::string SettingsFile() const;

    // The key's value; defaultValue when the file, section or key is missing.
    [[nodiscard]] std::string ReadSetting(std::string_view key,
                                          std::string_view defaultValue) const;

    // Writes one key, creating the file and the data folder when they are missing.
    bool WriteSetting(std::string_view key, std::string_view value) const;

    // Writes several keys in one replacement of the file: all or none. False, with failure
    // saying why, when the file cannot be read or written or a value holds a control character.
    [[nodiscard]] bool WriteSettings(std::span<const ProfileEntry> entries,
                                     std::string* failure = nullptr) const;

    // Every field read from the file, with the defaults for what is missing. Creates the default
    // download folder ("downsong" beside a portable program) when it is missing, whatever setdir
    // holds, and removes the temporaries of a write that a crash interrupted.
    [[nodiscard]] MusicSettings LoadSettings() const;

private:
    DataPlaces places_;
};

}  // namespace corvane
