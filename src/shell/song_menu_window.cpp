/*
 * Sets up the song row's menu from its form as a frameless, always-on-top tool window, puts the SQ
 * badge on the first two items and the HQ badge on the third, and turns PopupWindow's itemClicked
 * into either qualityChosen or copyInfoChosen.
 */
#include "shell/song_menu_window.h"

#include "ui_song_menu_window.h"

namespace corvane {

SongMenuWindow::SongMenuWindow(const QPixmap& hqBadge, const QPixmap& sqBadge, QWidget* parent)
    : PopupWindow(parent), form_(std::make_unique<Ui::SongMenuForm>()) {
    form_->setupUi(this);
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    Ui::SongMenuForm& f = *form_;
    f.图片框1->setPixmap(sqBadge);
    f.图片框2->setPixmap(sqBadge);
    f.图片框3->setPixmap(hqBadge);
    SetUpItems(
        f.外形框1,
        {{f.标签1, f.图片框1}, {f.标签2, f.图片框2}, {f.标签3, f.图片框3}, {f.标签4}, {f.标签5}});
    connect(this, &PopupWindow::itemClicked, this, [this](int item) {
        // Indexed by item number, counted from 1, so entry 0 is padding. Item 1 maps to kApe (3),
        // 2 to kFlac (4), 3 to kMp3_320 (2) and 4 to kMp3_128 (1).
        static constexpr int kQualityOfItem[] = {0, kApe, kFlac, kMp3_320, kMp3_128};
        // The menu hides for every item, including numbers outside 1 to 5, before any signal goes
        // out.
        hide();
        if (item >= 1 && item <= 4) {
            emit qualityChosen(kQualityOfItem[item]);
        } else if (item == 5) {
            emit copyInfoChosen();
        }
    });
}

SongMenuWindow::~SongMenuWindow() = default;

}  // namespace corvane
