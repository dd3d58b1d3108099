#pragma once

#include <memory>

#include "shell/popup_window.h"

namespace Ui {
class SongMenuForm;
}

namespace corvane {

// The menu of a song row: the four download qualities and copying the song's details.
class SongMenuWindow : public PopupWindow {
    Q_OBJECT

public:
    // Quality numbers the download requests use.
    enum Quality { kMp3_128 = 1, kMp3_320 = 2, kApe = 3, kFlac = 4 };

    SongMenuWindow(const QPixmap& hqBadge, const QPixmap& sqBadge, QWidget* parent);
    ~SongMenuWindow() override;

    [[nodiscard]] Ui::SongMenuForm& Form() { return *form_; }

signals:
    void qualityChosen(int quality);
    void copyInfoChosen();

private:
    std::unique_ptr<Ui::SongMenuForm> form_;
};

}  // namespace corvane
