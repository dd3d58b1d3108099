#pragma once

#include <QDialog>
#include <QMenu>

#include <functional>
#include <memory>

#include "app/app_state.h"
#include "app/settings_store.h"
#include "pipeline_ui/user_prompts.h"

namespace Ui {
class SettingsForm;
}

namespace corvane {

// Asks the user for a folder: owner, title, initial folder; the chosen folder or empty text.
using FolderChooser =
    std::function<QString(QWidget* owner, const QString& title, const QString& initialFolder)>;

// The system's folder dialog.
[[nodiscard]] FolderChooser SystemFolderChooser();

// The settings window: shows what the settings file holds and stores what the user typed.
class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    SettingsDialog(AppState& state, const SettingsStore& store, UserPrompts prompts,
                   FolderChooser chooseFolder, QWidget* parent);
    ~SettingsDialog() override;

    [[nodiscard]] Ui::SettingsForm& Form() { return *form_; }
    [[nodiscard]] QMenu* NamingMenu() { return &namingMenu_; }

    // 按钮_浏览.
    void Browse();
    enum class ApplyResult {
        kStored,
        kStoppedAtQuestion,  // the user answered No to the template question
        kNotStored,          // refused or failed; the user was told why
    };
    // 按钮_保存: stores the fields.
    ApplyResult Apply();
    // 按钮_确定: Apply, then close, unless the fields could not be stored: then the window stays
    // open with what the user typed.
    void ApplyAndClose();
    // An item of 命名菜单: appends its placeholder to the template.
    void AppendPlaceholder(const QString& placeholder);

private:
    void Fill();

    AppState& state_;
    const SettingsStore& store_;
    UserPrompts prompts_;
    FolderChooser chooseFolder_;
    std::unique_ptr<Ui::SettingsForm> form_;
    QMenu namingMenu_;
};

}  // namespace corvane
