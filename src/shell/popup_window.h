#pragma once

#include <QColor>
#include <QFrame>
#include <QWidget>

#include <vector>

namespace corvane {

// A borderless, always-on-top menu window: the item under the mouse turns light grey, every
// other one white, and the window hides as soon as it loses the activation.
class PopupWindow : public QWidget {
    Q_OBJECT

public:
    static inline const QColor kHoverColor{0xF7, 0xF7, 0xF7};
    static inline const QColor kItemColor{0xFF, 0xFF, 0xFF};

    explicit PopupWindow(QWidget* parent);

    // The item under the mouse, 1-based; 0 when none is highlighted.
    [[nodiscard]] int HighlightedItem() const { return highlighted_; }
    // Highlights item k (1-based) and clears the others; 0 clears every item.
    void HighlightItem(int item);

signals:
    // The left mouse button was released over item k (1-based).
    void itemClicked(int item);

protected:
    // shape: the background, sized to the whole window. items: the controls of each item;
    // the first of each is its label, which takes the mouse for the item's other controls.
    void SetUpItems(QFrame* shape, std::vector<std::vector<QWidget*>> items);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Esc closes the menu without a command, as it closes any menu.
    void keyPressEvent(QKeyEvent* event) override;

private:
    [[nodiscard]] int ItemOf(QObject* control) const;
    // Indents the item texts past their pictures and keeps them inside the window.
    void FitItemTexts();

    QFrame* shape_ = nullptr;
    std::vector<std::vector<QWidget*>> items_;
    int highlighted_ = 0;
};

// Puts a pop-up window with its top-left corner at the mouse cursor, shows it and gives it the
// keyboard focus.
void ShowPopupAtCursor(QWidget* popup);

}  // namespace corvane
