/*
 * Builds the title bar's menu. The constructor lays out the form, registers its four
 * label-and-picture items with PopupWindow, and turns the 1-based item number from itemClicked
 * into one of four command signals. It also fills the two context menus that the main window pops
 * up over the download list and the completed list.
 */
#include "shell/main_menu_window.h"

#include "ui_main_menu_window.h"

namespace corvane {

MainMenuWindow::MainMenuWindow(QWidget* parent)
    : PopupWindow(parent),
      form_(std::make_unique<Ui::MainMenuForm>()),
      downloadMenu_(this),
      completedMenu_(this) {
    form_->setupUi(this);
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    Ui::MainMenuForm& f = *form_;
    SetUpItems(
        f.外形框1,
        {{f.标签1, f.图片框1}, {f.标签2, f.图片框2}, {f.标签3, f.图片框3}, {f.标签4, f.图片框4}});
    // The menu is hidden before the signal goes out, so it is already gone when a connected slot
    // opens a dialog or the exit question.
    connect(this, &PopupWindow::itemClicked, this, [this](int item) {
        hide();
        switch (item) {
            case 1:
                emit settingsChosen();
                break;
            case 2:
                emit aboutChosen();
                break;
            case 3:
                emit helpChosen();
                break;
            case 4:
                emit exitChosen();
                break;
            default:
                break;
        }
    });

    downloadMenu_.setObjectName(QStringLiteral("下载菜单"));
    downloadMenu_.setTitle(QStringLiteral("下载菜单"));
    startDownload_ = downloadMenu_.addAction(QStringLiteral("开始下载"));
    pauseDownload_ = downloadMenu_.addAction(QStringLiteral("暂停下载"));
    deleteTask_ = downloadMenu_.addAction(QStringLiteral("删除任务"));
    completedMenu_.setObjectName(QStringLiteral("完成菜单"));
    completedMenu_.setTitle(QStringLiteral("完成菜单"));
    deleteFile_ = completedMenu_.addAction(QStringLiteral("删除文件"));
}

MainMenuWindow::~MainMenuWindow() = default;

}  // namespace corvane
