/*
 * Wraps the musicset section of the settings file. The single-key and multi-key reads and writes
 * all go to the file that SettingsFile names. LoadSettings turns the stored texts into a
 * MusicSettings, using defaults for missing keys.
 */
#include "app/settings_store.h"

#include <filesystem>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/ini_profile.h"
#include "platform/paths.h"

namespace corvane {
namespace {
constexpr std::string_view kSection = "musicset";
}

SettingsStore::SettingsStore(std::string programFolder) : places_(PortablePlaces(programFolder)) {}

SettingsStore::SettingsStore(DataPlaces places) : places_(std::move(places)) {}

std::string SettingsStore::SettingsFile() const {
    return places_.settingsFile;
}

std::string SettingsStore::ReadSetting(std::string_view key, std::string_view defaultValue) const {
    return ReadProfileString(SettingsFile(), kSection, key, defaultValue);
}

bool SettingsStore::WriteSetting(std::string_view key, std::string_view value) const {
    return WriteProfileString(SettingsFile(), kSection, key, value);
}

bool SettingsStore::WriteSettings(std::span<const ProfileEntry> entries,
                                  std::string* failure) const {
    return WriteProfileStrings(SettingsFile(), kSection, entries, failure);
}

MusicSettings SettingsStore::LoadSettings() const {
    // Cleanup runs first, so leftovers of an interrupted multi-key write are gone before any value
    // is read.
    RemoveStaleTemporaries(NativePath(SettingsFile()));
    MusicSettings settings;
    const std::string& defaultFolder = places_.defaultDownloadFolder;
    settings.setdir = ReadSetting("setdir", defaultFolder);
    // This checks the default folder, not setdir, so the default folder is created even when
    // setdir points elsewhere.
    if (!PathExists(defaultFolder)) {
        std::error_code ignored;  // a folder that cannot be made is not reported
        std::filesystem::create_directories(NativePath(defaultFolder + "\\"), ignored);
    }
    settings.downnum = SettingInteger(ReadSetting("downnum", "3"));
    settings.downth = SettingInteger(ReadSetting("downth", "3"));
    settings.customname = ReadSetting("customname", "");
    // downlrc needs the exact text "1", while writetags accepts any non-zero integer: "01" turns
    // downlrc off but keeps writetags on.
    settings.downlrc = ReadSetting("downlrc", "1") == "1";
    settings.nametype = SettingInteger(ReadSetting("nametype", "2"));
    settings.writetags = SettingInteger(ReadSetting("writetags", "1")) != 0;
    return settings;
}

}  // namespace corvane
