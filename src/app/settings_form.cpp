/*
 * Moves settings between the loaded values and the settings window's fields. FormFromSettings
 * fills the window, and TemplateLacksSongTitle and FieldWithControlCharacter check the typed
 * fields before Apply. StoreSettingsForm then writes all of them through SettingsStore in one
 * call.
 */
#include "app/settings_form.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/control_characters.h"
#include "platform/paths.h"

namespace corvane {

SettingsForm FormFromSettings(const MusicSettings& settings) {
    SettingsForm form;
    form.setdir = settings.setdir;
    form.downnum = std::to_string(settings.downnum);
    form.downth = std::to_string(settings.downth);
    form.customname = settings.customname;
    // Any other naming rule, such as 0 or 7, leaves every naming choice unchecked.
    form.checkedNaming = (settings.nametype >= 1 && settings.nametype <= 5) ? settings.nametype : 0;
    form.downlrc = settings.downlrc;
    form.writetags = settings.writetags;
    return form;
}

bool TemplateLacksSongTitle(const SettingsForm& form) {
    return form.checkedNaming == 5 && form.customname.find("%歌曲名%") == std::string::npos;
}

std::string FieldWithControlCharacter(const SettingsForm& form) {
    // The fields are checked in this order, so when several hold control characters, setdir is
    // reported before downth and downth before downnum.
    const std::pair<const std::string*, const char*> fields[] = {
        {&form.setdir, "歌曲下载目录"},
        {&form.downth, "下载线程数量"},
        {&form.downnum, "允许同时下载任务"},
        {&form.customname, "自定义命名"},
    };
    for (const auto& [text, label] : fields) {
        if (HasControlCharacter(*text)) {
            return label;
        }
    }
    return {};
}

bool StoreSettingsForm(const SettingsStore& store, const SettingsForm& form, std::string* failure) {
    // An empty setdir is still stored as empty; only the fallback folder is created, under the
    // program folder when portable and under the data folder otherwise.
    if (form.setdir.empty()) {
        std::error_code ignored;  // like the other folder creations, a failure is not reported
        // Beside a portable program; an installed one cannot write there, and keeps it with its
        // data.
        const DataPlaces& places = store.Places();
        const std::string& base =
            places.mode == DataMode::Portable ? places.programFolder : places.dataFolder;
        std::filesystem::create_directories(NativePath(base + "\\song\\"), ignored);
    }
    // A form with no naming choice checked stores nametype 0.
    const std::string nametype = std::to_string(form.checkedNaming);
    const ProfileEntry entries[] = {
        {"setdir", form.setdir},
        {"downnum", form.downnum},
        {"downth", form.downth},
        {"customname", form.customname},
        {"nametype", nametype},
        {"downlrc", form.downlrc ? "1" : "0"},
        {"writetags", form.writetags ? "1" : "0"},
    };
    return store.WriteSettings(entries, failure);
}

bool FolderOnDriveC(std::string_view folder) {
    // Only the first character is examined.
    return !folder.empty() && (folder.front() == 'C' || folder.front() == 'c');
}

}  // namespace corvane
