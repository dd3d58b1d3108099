#pragma once

#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "app/notice.h"
#include "app/settings_store.h"
#include "appearance/skin.h"
#include "pipeline_ui/user_prompts.h"
#include "settings_ui/settings_dialog.h"
#include "shell/about_dialog.h"
#include "shell/list_view_model.h"

namespace Ui {
class MainWindowForm;
}

namespace corvane {

class SongMenuWindow;
class MainMenuWindow;

// What the main window needs from the rest of the program; main builds it.
struct ShellServices {
    AppState& state;
    const SettingsStore& store;
    SkinModule& skin;
    UserPrompts prompts;
    OpenUrl openUrl;
    FolderChooser chooseFolder;
    HttpGet httpGet;
    std::string noticeUrl;
    std::string websiteLinkBase64;
    // Ends the program at once, running downloads and all.
    std::function<void()> endProgram;
};

// The program's one permanent window: title strip, side navigation, the three pages and the
// status bar.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    enum class SideItem { Search = 0, Playlists = 1, Local = 2 };

    explicit MainWindow(ShellServices services);
    ~MainWindow() override;

    // The start-up steps of the window, in order: skin, shadow, avatar, side navigation,
    // settings, completed list, badges, pop-up windows, notice check.
    void RunCreatedHandler();
    [[nodiscard]] const QStringList& StartupTrace() const { return startupTrace_; }

    // Fills the completed list from the download folder; set by the download area.
    void SetLibraryScan(std::function<void()> scan) { scanLibrary_ = std::move(scan); }

    [[nodiscard]] Ui::MainWindowForm& Form() { return *form_; }
    [[nodiscard]] SongMenuWindow* SongMenu() const { return songMenu_; }
    [[nodiscard]] MainMenuWindow* MainMenu() const { return mainMenu_; }
    [[nodiscard]] const QPixmap& HqBadge() const { return hqBadge_; }
    [[nodiscard]] const QPixmap& SqBadge() const { return sqBadge_; }

    // Writes one part (0 to 3) of the status bar; UI thread only.
    void SetStatusText(int part, const QString& text);
    [[nodiscard]] QString StatusText(int part) const;

    void HighlightSideItem(SideItem item, bool selected);
    // A click on a side label: paints the three items, then shows the item's page.
    void ChooseSideItem(SideItem item);

    // The one way out: ends the program at once when the download list is empty or the user
    // agrees; false when the user declined and nothing changed.
    bool ConfirmExit();

    // The main menu's commands.
    void OpenSettings();
    void OpenAbout();
    void ShowHelpText();
    // Copies the song the song menu was opened on to the clipboard.
    void CopySongInfo();

    // The notice thread's result, on the UI thread.
    void ApplyNotice(const NoticeResult& result);

    // The right-click handlers of the four lists.
    void SearchListRightClicked();
    void PlaylistListRightClicked();
    void DownloadListRightClicked();
    void CompletedListRightClicked();

signals:
    // The left mouse button was released on the avatar 图片框_头像 (the sign-in starts).
    void avatarClicked();
    // The notice check has reported, whatever it found.
    void noticeApplied();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SetUpStatusBar();
    void SetUpLists();
    void StatusBarClicked();
    void OpenDownloadFolder();
    void LoadPopupWindows();
    void Trace(const char* step) { startupTrace_.append(QString::fromLatin1(step)); }

    ShellServices services_;
    std::unique_ptr<Ui::MainWindowForm> form_;
    std::array<QLabel*, 4> statusParts_{};
    QPixmap hqBadge_;
    QPixmap sqBadge_;
    ListViewModel* searchModel_ = nullptr;
    ListViewModel* playlistModel_ = nullptr;
    ListViewModel* downloadModel_ = nullptr;
    ListViewModel* completedModel_ = nullptr;
    SongMenuWindow* songMenu_ = nullptr;
    MainMenuWindow* mainMenu_ = nullptr;
    std::function<void()> scanLibrary_;
    QStringList startupTrace_;
    QPoint dragOffset_;
    bool dragging_ = false;
};

}  // namespace corvane
