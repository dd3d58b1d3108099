/*
 * Implements the settings window on top of the generated form. The constructor wires the buttons
 * and the naming menu, then calls Fill, which loads the stored settings into AppState and into the
 * fields. Apply reads the fields back and asks about a template lacking the song title. It refuses
 * control characters, writes through StoreSettingsForm and reloads the stored settings into
 * AppState. ApplyAndClose closes unless storing failed. The folder dialog comes in as a
 * FolderChooser, so callers can pass a chooser other than the system one.
 */
#include "settings_ui/settings_dialog.h"

#include <QCursor>
#include <QDir>
#include <QFileDialog>

#include "app/settings_form.h"
#include "platform/paths.h"
#include "qt_common/qt_text.h"
#include "qt_common/save_failure_notice.h"
#include "ui_settings_window.h"

namespace corvane {

FolderChooser SystemFolderChooser() {
    return [](QWidget* owner, const QString& title, const QString& initialFolder) {
        // The initial folder goes through the internal code page and NativePath, so the dialog
        // opens at the folder written in the edit box.
        const QString initial =
            QString::fromStdString(NativePath(ToInternal(initialFolder)).string());
        // The folder as the system writes it, "/" on Linux, as the window shows it.
        return QDir::toNativeSeparators(QFileDialog::getExistingDirectory(owner, title, initial));
    };
}

SettingsDialog::SettingsDialog(AppState& state, const SettingsStore& store, UserPrompts prompts,
                               FolderChooser chooseFolder, QWidget* parent)
    : QDialog(parent),
      state_(state),
      store_(store),
      prompts_(std::move(prompts)),
      chooseFolder_(std::move(chooseFolder)),
      form_(std::make_unique<Ui::SettingsForm>()),
      namingMenu_(this) {
    form_->setupUi(this);
    // Fixes the window at the size the form gave it, so the user cannot resize it.
    setFixedSize(size());
    namingMenu_.setObjectName(QStringLiteral("命名菜单"));
    // Each action captures its own placeholder text; triggering it appends that text to the custom
    // template through AppendPlaceholder.
    for (const char* placeholder : {"%歌手%", "%歌曲名%", "%专辑名%"}) {
        const QString text = QString::fromUtf8(placeholder);
        connect(namingMenu_.addAction(text), &QAction::triggered, this,
                [this, text] { AppendPlaceholder(text); });
    }
    // Enter in a field means OK, as in any dialog; the buttons that open a folder dialog or a
    // menu never take it.
    for (QPushButton* button : {form_->按钮_浏览, form_->按钮_命名菜单, form_->按钮_保存}) {
        button->setAutoDefault(false);
    }
    form_->按钮_确定->setDefault(true);
    connect(form_->按钮_浏览, &QPushButton::clicked, this, &SettingsDialog::Browse);
    connect(form_->按钮_命名菜单, &QPushButton::clicked, this,
            [this] { namingMenu_.popup(QCursor::pos()); });
    // The result is dropped because Apply has already told the user about any refusal or failure.
    connect(form_->按钮_保存, &QPushButton::clicked, this, [this] { (void)Apply(); });
    connect(form_->按钮_确定, &QPushButton::clicked, this, &SettingsDialog::ApplyAndClose);
    Fill();
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::Fill() {
    // Fill reads the settings file, not AppState, and writes what it read into AppState before
    // showing it.
    state_.settings.Set(store_.LoadSettings());
    const SettingsForm fields = FormFromSettings(state_.settings.Get());
    Ui::SettingsForm& f = *form_;
    // The folder is shown as the system writes paths; Apply stores it as shown.
    f.编辑框_歌曲保存目录->setText(QString::fromStdString(NativePath(fields.setdir).string()));
    f.编辑框_自定义类型->setText(ToQString(fields.customname));
    f.编辑框_同时下载任务->setText(ToQString(fields.downnum));
    f.编辑框_下载线程数量->setText(ToQString(fields.downth));
    QRadioButton* const choices[] = {f.单选框_命名_1, f.单选框_命名_2, f.单选框_命名_3,
                                     f.单选框_命名_4, f.单选框_命名_5};
    // checkedNaming counts from 1, so 3 checks 单选框_命名_3; values below 1 check no button.
    if (fields.checkedNaming >= 1) {
        choices[fields.checkedNaming - 1]->setChecked(true);
    }
    f.选择框_开启歌词菜单->setChecked(fields.downlrc);
    f.选择框_写入歌曲标签->setChecked(fields.writetags);
}

void SettingsDialog::Browse() {
    const QString chosen = chooseFolder_(this, QStringLiteral("请选择下载保存目录"),
                                         form_->编辑框_歌曲保存目录->text())
                               .trimmed();
    if (chosen.isEmpty()) {
        return;
    }
    // Only a folder on drive C prompts. Answering No keeps the edit box's old text.
    if (FolderOnDriveC(ToInternal(chosen)) &&
        !prompts_.ask(QStringLiteral("提示"),
                      QStringLiteral("提示，保存到C盘需要管理员权限，你确定放这儿吗"))) {
        return;
    }
    form_->编辑框_歌曲保存目录->setText(chosen);
}

SettingsDialog::ApplyResult SettingsDialog::Apply() {
    Ui::SettingsForm& f = *form_;
    SettingsForm fields;
    fields.setdir = ToInternal(f.编辑框_歌曲保存目录->text());
    fields.downnum = ToInternal(f.编辑框_同时下载任务->text());
    fields.downth = ToInternal(f.编辑框_下载线程数量->text());
    fields.customname = ToInternal(f.编辑框_自定义类型->text());
    QRadioButton* const choices[] = {f.单选框_命名_1, f.单选框_命名_2, f.单选框_命名_3,
                                     f.单选框_命名_4, f.单选框_命名_5};
    // The first checked button wins. With none checked, checkedNaming keeps SettingsForm's
    // default.
    for (int i = 0; i < 5; ++i) {
        if (choices[i]->isChecked()) {
            fields.checkedNaming = i + 1;
            break;
        }
    }
    fields.downlrc = f.选择框_开启歌词菜单->isChecked();
    fields.writetags = f.选择框_写入歌曲标签->isChecked();
    // Answering No stores nothing and puts a template containing %歌曲名% into the field, where the
    // user sees it.
    if (TemplateLacksSongTitle(fields) &&
        !prompts_.ask(QString(), QStringLiteral("你没有设置%歌曲名%变量，这样做可能下载多首歌曲，"
                                                "都是同一个文件名，确定继续吗？"))) {
        f.编辑框_自定义类型->setText(QStringLiteral("%歌曲名%-%歌手%"));
        return ApplyResult::kStoppedAtQuestion;
    }
    // A line break would write lines of its own into the settings file.
    if (const std::string field = FieldWithControlCharacter(fields); !field.empty()) {
        prompts_.tell(
            QStringLiteral("提示"),
            QStringLiteral("“%1”中含有换行或其他控制字符，设置没有保存。").arg(ToQString(field)));
        return ApplyResult::kNotStored;
    }
    // failure receives the store's reason. The notice shows it together with the folder of the
    // settings file.
    std::string failure;
    if (!StoreSettingsForm(store_, fields, &failure)) {
        const std::filesystem::path file = NativePath(store_.SettingsFile());
        prompts_.tell(
            QStringLiteral("提示"),
            SaveFailureNotice::Text(QStringLiteral("设置"), QString::fromStdString(failure),
                                    QString::fromStdString(file.parent_path().string())));
        return ApplyResult::kNotStored;
    }
    // Reloads from the store rather than copying the fields, so AppState holds what the file now
    // gives back.
    state_.settings.Set(store_.LoadSettings());
    return ApplyResult::kStored;
}

void SettingsDialog::ApplyAndClose() {
    // kStoppedAtQuestion also closes the window, with the template reset and nothing stored; only
    // kNotStored keeps it open.
    if (Apply() != ApplyResult::kNotStored) {
        accept();
    }
}

void SettingsDialog::AppendPlaceholder(const QString& placeholder) {
    QLineEdit* edit = form_->编辑框_自定义类型;
    // Moves the cursor to the end without selecting, so the insert appends instead of replacing a
    // selection or landing mid-text.
    edit->end(false);
    edit->insert(placeholder);
}

}  // namespace corvane
