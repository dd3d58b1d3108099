// Draws the program's pictures into resources/images at 1x and 2x (name@2x.png), so that they
// stay crisp on high-DPI screens, and the desktop icon at the sizes the icon theme uses into
// resources/icons. The title bar and side bar are painted by the program itself
// (src/appearance/window_chrome.cpp). Run it after changing a picture and check the PNGs in:
// (one command)
//   g++ -std=c++20 -fPIC -I../../src draw_artwork.cpp ../../src/appearance/window_chrome.cpp
//       $(pkg-config --cflags --libs Qt6Gui) -o /tmp/draw
//   QT_QPA_PLATFORM=offscreen /tmp/draw ../images ../icons
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <functional>

#include "appearance/window_chrome.h"

namespace {

// Colours shared by the drawings: kGreen for the logo, app icon, HQ badge and about note; kOrange
// for the SQ badge; kInk for unselected side icons, menu glyphs, logo text and the arrow.
const QColor kGreen(0x31, 0xC2, 0x7C);
const QColor kOrange(0xF0, 0x8C, 0x1E);
const QColor kInk(0x3A, 0x3F, 0x44);

using Drawing = std::function<void(QPainter&, QSizeF)>;

// Output folder for Save. main sets it from its first argument before the first Save call, or to
// the current folder when none is given.
QString g_folder;

void Save(const QString& name, QSize size, const Drawing& draw, bool whiteBack = false) {
    for (int scale : {1, 2}) {
        QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
        image.fill(whiteBack ? Qt::white : Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(scale, scale);
        draw(painter, QSizeF(size));
        painter.end();
        const QString suffix = scale == 1 ? QString() : QStringLiteral("@2x");
        image.save(g_folder + "/" + name + suffix + ".png");
    }
}

QFont Font(double pixels, bool bold) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(static_cast<int>(pixels));
    font.setBold(bold);
    return font;
}

// A quality badge: two letters in a rounded outline, on white (white is its transparent colour).
Drawing Badge(const QString& letters, QColor colour) {
    // The outline is inset by 0.6 so the 1.2-wide pen's outer edge lands exactly on the image
    // border and is not clipped.
    return [letters, colour](QPainter& p, QSizeF s) {
        p.setPen(QPen(colour, 1.2));
        p.drawRoundedRect(QRectF(0.6, 0.6, s.width() - 1.2, s.height() - 1.2), 2.5, 2.5);
        p.setFont(Font(9, true));
        p.drawText(QRectF(QPointF(0, 0), s), Qt::AlignCenter, letters);
    };
}

// A double note in a 24-unit box: stems and beam are stroked with round caps, then the two heads
// are filled. Callers translate or scale the painter to place it. It leaves the pen off and the
// brush set to c.
void Note(QPainter& p, QColor c) {
    p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 16.5), QPointF(10, 5));
    p.drawLine(QPointF(10, 5), QPointF(17, 3.5));
    p.drawLine(QPointF(17, 3.5), QPointF(17, 14.5));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(7.5, 17), 3, 2.4);
    p.drawEllipse(QPointF(14.5, 15), 3, 2.4);
}

// A heart outline from four cubic curves that start and end at (12, 20). The brush is cleared so
// that the path is only stroked.
void Heart(QPainter& p, QColor c) {
    QPainterPath path;
    path.moveTo(12, 20);
    path.cubicTo(4, 14, 2, 10, 4.5, 6.5);
    path.cubicTo(7, 3.5, 10.5, 4.5, 12, 7.5);
    path.cubicTo(13.5, 4.5, 17, 3.5, 19.5, 6.5);
    path.cubicTo(22, 10, 20, 14, 12, 20);
    p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// A downward arrow, a stem with a chevron meeting at y 14.5, above an open tray whose sides rise
// to y 14.
void DownloadTray(QPainter& p, QColor c) {
    p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(12, 4), QPointF(12, 14));
    p.drawPolyline(QPolygonF({QPointF(8, 10.5), QPointF(12, 14.5), QPointF(16, 10.5)}));
    p.drawPolyline(
        QPolygonF({QPointF(4, 14), QPointF(4, 19.5), QPointF(20, 19.5), QPointF(20, 14)}));
}

// Adapts a 24-unit glyph to the Drawing signature and ignores the size. It is white when selected
// and kInk otherwise.
Drawing SideIcon(void (*glyph)(QPainter&, QColor), bool selected) {
    return [glyph, selected](QPainter& p, QSizeF) { glyph(p, selected ? Qt::white : kInk); };
}

// Each of the eight teeth is the same line from radius 4.2 to 6.3. The painter is rotated about
// the centre in 45-degree steps, and save and restore undo each rotation. A ring of radius 3.6 and
// a hub of 1.2 follow.
void Gear(QPainter& p, QSizeF s) {
    const QPointF c(s.width() / 2, s.height() / 2);
    p.setPen(QPen(kInk, 1.6, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(c);
        p.rotate(i * 45);
        p.drawLine(QPointF(0, -4.2), QPointF(0, -6.3));
        p.restore();
    }
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 3.6, 3.6);
    p.drawEllipse(c, 1.2, 1.2);
}

// A circle inset by one unit with a bold centred mark. main passes "i" for about and "?" for help.
void InfoCircle(QPainter& p, QSizeF s, const QString& mark) {
    p.setPen(QPen(kInk, 1.3));
    p.drawEllipse(QRectF(1, 1, s.width() - 2, s.height() - 2));
    p.setFont(Font(10, true));
    p.drawText(QRectF(QPointF(0, 0), s), Qt::AlignCenter, mark);
}

void Power(QPainter& p, QSizeF s) {
    const QRectF ring(2, 2.5, s.width() - 4, s.height() - 4);
    p.setPen(QPen(kInk, 1.5, Qt::SolidLine, Qt::RoundCap));
    // Qt arc angles are in sixteenths of a degree: starting at 120 and sweeping 240 degrees
    // clockwise leaves a 120-degree opening.
    p.drawArc(ring, 120 * 16, -240 * 16);
    p.drawLine(QPointF(s.width() / 2, 1), QPointF(s.width() / 2, 7));
}

// A 34-unit green disc at (6, 6) holds the white note, shifted by 11. The bold 20-pixel name
// starts at x 46, just right of the disc's edge at 40.
void Logo(QPainter& p, QSizeF s) {
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawEllipse(QRectF(6, 6, 34, 34));
    p.save();
    p.translate(11, 11);
    p.scale(1.0, 1.0);
    Note(p, Qt::white);
    p.restore();
    p.setPen(kInk);
    p.setFont(Font(20, true));
    p.drawText(QRectF(46, 2, s.width() - 46, 36), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Corvane"));
}

// A placeholder head and shoulders. The painter is clipped to the same disc it just filled, so the
// shoulder ellipse, which reaches y 124 in a 100-unit picture, is cut at the circle.
void Avatar(QPainter& p, QSizeF s) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xDD, 0xE3, 0xE6));
    p.drawEllipse(QRectF(1, 1, s.width() - 2, s.height() - 2));
    QPainterPath clip;
    clip.addEllipse(QRectF(1, 1, s.width() - 2, s.height() - 2));
    p.setClipPath(clip);
    p.setBrush(QColor(0xA9, 0xB4, 0xBA));
    p.drawEllipse(QPointF(50, 40), 18, 18);
    p.drawEllipse(QRectF(18, 64, 64, 60));
}

// Two 10-unit white diagonals crossing at the centre.
void CloseGlyph(QPainter& p, QSizeF s) {
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
    const QPointF c(s.width() / 2, s.height() / 2);
    p.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
    p.drawLine(c + QPointF(-5, 5), c + QPointF(5, -5));
}

// A 12-unit white bar centred in the button.
void MinimiseGlyph(QPainter& p, QSizeF s) {
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s.width() / 2 - 6, s.height() / 2),
               QPointF(s.width() / 2 + 6, s.height() / 2));
}

// Three 14-unit white bars, 5 units apart, around the vertical centre.
void MenuGlyph(QPainter& p, QSizeF s) {
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
    for (double dy : {-5.0, 0.0, 5.0}) {
        p.drawLine(QPointF(s.width() / 2 - 7, s.height() / 2 + dy),
                   QPointF(s.width() / 2 + 7, s.height() / 2 + dy));
    }
}

// Starts from what PaintTitleBar draws for this size. A 32-unit white disc is placed at (18, 16)
// with the green note 4 further in. Restore drops both translations before the white name is drawn
// at x 60.
void AboutHeader(QPainter& p, QSizeF s) {
    corvane::PaintTitleBar(p, s);
    p.save();
    p.translate(18, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(0, 0, 32, 32));
    p.translate(4, 4);
    Note(p, kGreen);
    p.restore();
    p.setPen(Qt::white);
    p.setFont(Font(22, true));
    p.drawText(QRectF(60, 0, 240, s.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Corvane"));
}

// The program's icon for the desktop's menus: the white note on a green rounded square.
void AppIcon(QPainter& p, QSizeF s) {
    // The gradient runs top to bottom from kGreen to a darker green across the full side.
    const double side = s.width();
    QLinearGradient g(0, 0, 0, side);
    g.setColorAt(0, kGreen);
    g.setColorAt(1, QColor(0x28, 0xA8, 0x6B));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // The margin is a sixteenth of the side and the corner radius a fifth; at 256 that is 16
    // pixels and 51.2.
    const double inset = side / 16;
    p.drawRoundedRect(QRectF(inset, inset, side - 2 * inset, side - 2 * inset), side * 0.2,
                      side * 0.2);
    // The note is drawn in a 24-unit box; centred, it takes about 60 % of the square.
    const double scale = side * 0.6 / 16;
    // Translating before scaling puts the note's point (12.5, 11) at the icon's centre; scale is
    // 9.6 at 256.
    p.translate(side / 2 - 12.5 * scale, side / 2 - 11 * scale);
    p.scale(scale, scale);
    Note(p, Qt::white);
}

}  // namespace

// The choice box's drop-down arrow: a flat chevron, no bevel.
void ComboArrow(QPainter& p, QSizeF s) {
    // Chevron from the top corners to the bottom middle, inset 0.8 so the round caps of the 1.4
    // pen stay inside the 9x5 image.
    QPen pen(kInk, 1.4);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.drawPolyline(QPolygonF({QPointF(0.8, 0.8), QPointF(s.width() / 2, s.height() - 0.8),
                              QPointF(s.width() - 0.8, 0.8)}));
}

int main(int argc, char* argv[]) {
    // The application object is created before any font or text drawing is used.
    QGuiApplication app(argc, argv);
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    Save("badge_hq", {25, 13}, Badge("HQ", kGreen), true);
    Save("badge_sq", {25, 13}, Badge("SQ", kOrange), true);
    Save("avatar_default", {100, 100}, Avatar);
    Save("button_menu", {31, 27}, MenuGlyph);
    Save("button_minimise", {32, 22}, MinimiseGlyph);
    Save("button_close", {34, 23}, CloseGlyph);
    Save("side_search", {24, 24}, SideIcon(Note, false));
    Save("side_search_selected", {24, 24}, SideIcon(Note, true));
    Save("side_playlist", {24, 24}, SideIcon(Heart, false));
    Save("side_playlist_selected", {24, 24}, SideIcon(Heart, true));
    Save("side_local", {24, 24}, SideIcon(DownloadTray, false));
    Save("side_local_selected", {24, 24}, SideIcon(DownloadTray, true));
    Save("menu_settings", {14, 15}, Gear);
    // Lambdas bind InfoCircle's mark so it fits the two-argument Drawing.
    Save("menu_about", {15, 15}, [](QPainter& p, QSizeF s) { InfoCircle(p, s, "i"); });
    Save("menu_help", {15, 15}, [](QPainter& p, QSizeF s) { InfoCircle(p, s, "?"); });
    Save("menu_exit", {15, 15}, Power);
    Save("logo", {163, 48}, Logo);
    Save("about_header", {440, 64}, AboutHeader);
    Save("combo_arrow", {9, 5}, ComboArrow);
    // Icons are drawn only when a second folder is given. Each size is its own square file drawn
    // once, not through Save, and AppIcon scales itself from the side length.
    if (argc > 2) {
        for (int size : {48, 128, 256}) {
            QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            AppIcon(painter, QSizeF(size, size));
            painter.end();
            image.save(QString::fromLocal8Bit(argv[2]) +
                       QStringLiteral("/corvane-%1.png").arg(size));
        }
    }
    return 0;
}
