#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QPushButton>

class QSystemTrayIcon;

namespace corvane {

struct AppState;
class DownloadController;
class MainWindow;

// What the window adds for downloading many songs and following them: several rows chosen at
// once in the song lists, "下载全部" on the playlist page, the bars of the download list, the
// total speed in the side bar, and a tray message when the download list empties.
class BatchControls : public QObject {
    Q_OBJECT
public:
    BatchControls(MainWindow& window, AppState& state, DownloadController& downloads);

    [[nodiscard]] QPushButton* DownloadAllButton() const { return downloadAll_; }
    [[nodiscard]] QLabel* TotalSpeedLabel() const { return totalSpeed_; }

private:
    void DownloadAllClicked();
    void ShowTotalSpeed(const QString& speed);
    void Notify(const QString& text);

    MainWindow& window_;
    AppState& state_;
    QPointer<QPushButton> downloadAll_;
    QPointer<QLabel> totalSpeed_;
    QSystemTrayIcon* tray_ = nullptr;  // made when there is a tray to show it in
};

}  // namespace corvane
