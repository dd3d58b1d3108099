#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

#include <array>

namespace corvane {

// The program's skin: a palette and a style sheet read from the skin file embedded in the
// program, applied to the whole application. The three entry points keep the call sequence
// the start-up makes: attach the skin data, adjust the translucency values, switch them on.
class SkinModule {
public:
    // Reads the skin file. Lines "name=#rrggbb" set palette colours; everything after a line
    // "[style]" is the style sheet. Returns 0 on success, -1 for data that is not a skin.
    int SkinH_AttachRes(const unsigned char* data, int size, const char* password, int hue,
                        int saturation, int brightness);
    // Stores the translucency values: window alpha, then eight more the skin may use.
    int SkinH_AdjustAero(int alpha, int shade, int blur, int radius, int value5, int value6,
                         int value7, int value8, int value9);
    // Applies the skin to the application when on is non-zero.
    int SkinH_SetAero(int on);

    [[nodiscard]] bool Attached() const { return attached_; }
    [[nodiscard]] bool Applied() const { return applied_; }
    [[nodiscard]] int WindowAlpha() const { return aero_[0]; }
    [[nodiscard]] QColor Colour(const QString& name) const;
    [[nodiscard]] const QString& StyleSheet() const { return styleSheet_; }

private:
    bool attached_ = false;
    bool applied_ = false;
    std::array<int, 9> aero_{255, 0, 0, 0, 0, 0, 0, 0, 0};
    QList<QPair<QString, QColor>> colours_;
    QString styleSheet_;
};

// Reads the embedded skin file and applies it with the program's translucency values.
void AttachSkin(SkinModule& skin);

}  // namespace corvane
