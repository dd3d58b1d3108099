#pragma once

#include <QMenu>

#include <memory>

#include "shell/popup_window.h"

namespace Ui {
class MainMenuForm;
}

namespace corvane {

// The menu behind the title bar's menu button: settings, About, help and exit. It also owns the
// context menus of the download list and the completed list.
class MainMenuWindow : public PopupWindow {
    Q_OBJECT

public:
    explicit MainMenuWindow(QWidget* parent);
    ~MainMenuWindow() override;

    [[nodiscard]] Ui::MainMenuForm& Form() { return *form_; }

    // 下载菜单: "开始下载", "暂停下载", "删除任务".
    [[nodiscard]] QMenu* DownloadMenu() { return &downloadMenu_; }
    [[nodiscard]] QAction* StartDownloadAction() const { return startDownload_; }
    [[nodiscard]] QAction* PauseDownloadAction() const { return pauseDownload_; }
    [[nodiscard]] QAction* DeleteTaskAction() const { return deleteTask_; }
    // 完成菜单: "删除文件".
    [[nodiscard]] QMenu* CompletedMenu() { return &completedMenu_; }
    [[nodiscard]] QAction* DeleteFileAction() const { return deleteFile_; }

signals:
    void settingsChosen();
    void aboutChosen();
    void helpChosen();
    void exitChosen();

private:
    std::unique_ptr<Ui::MainMenuForm> form_;
    QMenu downloadMenu_;
    QMenu completedMenu_;
    QAction* startDownload_ = nullptr;
    QAction* pauseDownload_ = nullptr;
    QAction* deleteTask_ = nullptr;
    QAction* deleteFile_ = nullptr;
};

}  // namespace corvane
