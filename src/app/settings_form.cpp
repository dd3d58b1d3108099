#include "app/settings_form.h"

#include <filesystem>
#include <system_error>

#include "platform/paths.h"

namespace corvane {

SettingsForm FormFromSettings(const MusicSettings& settings) {
    SettingsForm form;
    form.setdir = settings.setdir;
    form.downnum = std::to_string(settings.downnum);
    form.downth = std::to_string(settings.downth);
    form.customname = settings.customname;
    form.checkedNaming = (settings.nametype >= 1 && settings.nametype <= 5) ? settings.nametype : 0;
    form.downlrc = settings.downlrc;
    return form;
}

bool TemplateLacksSongTitle(const SettingsForm& form) {
    return form.checkedNaming == 5 && form.customname.find("%歌曲名%") == std::string::npos;
}

bool StoreSettingsForm(const SettingsStore& store, const SettingsForm& form) {
    if (form.setdir.empty()) {
        std::error_code ignored;  // like the other folder creations, a failure is not reported
        std::filesystem::create_directories(NativePath(store.ProgramFolder() + "\\song\\"),
                                            ignored);
    }
    bool stored = true;
    stored &= store.WriteSetting("setdir", form.setdir);
    stored &= store.WriteSetting("downnum", form.downnum);
    stored &= store.WriteSetting("downth", form.downth);
    stored &= store.WriteSetting("customname", form.customname);
    stored &= store.WriteSetting("nametype", std::to_string(form.checkedNaming));
    stored &= store.WriteSetting("downlrc", form.downlrc ? "1" : "0");
    return stored;
}

bool FolderOnDriveC(std::string_view folder) {
    return !folder.empty() && (folder.front() == 'C' || folder.front() == 'c');
}

}  // namespace corvane
