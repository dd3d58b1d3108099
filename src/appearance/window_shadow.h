#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace corvane {

// The soft drop shadow around a borderless window: a translucent tool window that takes no
// input and no focus, lies s pixels out from every edge of its owner and follows it.
class ShadowWindow : public QWidget {
    Q_OBJECT

public:
    explicit ShadowWindow(QWidget* owner);

    [[nodiscard]] std::uint32_t Colour() const { return colour_; }
    [[nodiscard]] int Size() const { return size_; }
    void SetLook(std::uint32_t colorRef, int size);

    // Shows, hides, places and repaints the shadow for the owner's state. visible overrides
    // the owner's own visibility (the owner is about to be shown or hidden).
    void UpdateShadow(std::optional<bool> visible = std::nullopt);

    // How many times the rings have been painted; each owner move or resize paints once.
    [[nodiscard]] int PaintCount() const { return paintCount_; }
    [[nodiscard]] const QImage& Picture() const { return picture_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> owner_;
    std::uint32_t colour_ = 0;
    int size_ = 5;
    int paintCount_ = 0;
    QImage picture_;
};

// Gives a top-level window a shadow, or updates the colour and size of the one it has.
// False for a missing window. Without a compositing window manager the shadow stays hidden.
bool AttachShadow(QWidget* window, std::uint32_t colorRef, int size = 5);

// The window's shadow, or nullptr.
[[nodiscard]] ShadowWindow* ShadowOf(QWidget* window);

// Whether translucent windows blend with what lies under them on this display.
[[nodiscard]] bool DisplayComposites();

}  // namespace corvane
