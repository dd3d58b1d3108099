/*
 * Parses an embedded skin file into palette colours and a style sheet, and applies them to the
 * whole application. SkinH_SetAero does nothing until SkinH_AttachRes has succeeded.
 * SkinH_AdjustAero only stores its values, and only the first one is read back. AttachSkin runs
 * the three in start-up order and ignores their results.
 */
#include "appearance/skin.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStringList>

namespace corvane {
namespace {

constexpr char kSkinMagic[] = "CORVANE-SKIN 1";

// Palette roles a skin file may name.
const QList<QPair<QString, QPalette::ColorRole>> kRoles = {
    {QStringLiteral("window"), QPalette::Window},
    {QStringLiteral("windowText"), QPalette::WindowText},
    {QStringLiteral("base"), QPalette::Base},
    {QStringLiteral("alternateBase"), QPalette::AlternateBase},
    {QStringLiteral("text"), QPalette::Text},
    {QStringLiteral("button"), QPalette::Button},
    {QStringLiteral("buttonText"), QPalette::ButtonText},
    {QStringLiteral("highlight"), QPalette::Highlight},
    {QStringLiteral("highlightedText"), QPalette::HighlightedText},
};

}  // namespace

int SkinModule::SkinH_AttachRes(const unsigned char* data, int size, const char*, int, int, int) {
    if (data == nullptr || size <= 0) {
        return -1;
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), size);
    QStringList lines = text.split(QLatin1Char('\n'));
    // Data whose first line is not the marker returns here, before the previous colours and style
    // sheet are cleared.
    if (lines.isEmpty() || lines.front().trimmed() != QLatin1String(kSkinMagic)) {
        return -1;
    }
    colours_.clear();
    styleSheet_.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line == QLatin1String("[style]")) {
            // Everything after the marker line becomes the style sheet, untrimmed, and no later
            // line is parsed as a colour.
            styleSheet_ = lines.mid(i + 1).join(QLatin1Char('\n'));
            break;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || equals < 0) {
            continue;
        }
        // Unparsable values are dropped silently. A name given twice keeps both entries, and
        // Colour returns the first.
        const QColor colour = QColor::fromString(line.mid(equals + 1).trimmed());
        if (colour.isValid()) {
            colours_.append({line.left(equals).trimmed(), colour});
        }
    }
    attached_ = true;
    return 0;
}

int SkinModule::SkinH_AdjustAero(int alpha, int shade, int blur, int radius, int value5, int value6,
                                 int value7, int value8, int value9) {
    aero_ = {alpha, shade, blur, radius, value5, value6, value7, value8, value9};
    return 0;
}

int SkinModule::SkinH_SetAero(int on) {
    // Without attached data nothing changes and -1 is returned.
    if (on == 0 || !attached_) {
        return -1;
    }
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QPalette palette = app->palette();
        // Only the names in kRoles reach the palette; other entries stay available through Colour.
        for (const auto& [name, role] : kRoles) {
            const QColor colour = Colour(name);
            if (colour.isValid()) {
                palette.setColor(role, colour);
            }
        }
        app->setPalette(palette);
        app->setStyleSheet(styleSheet_);
    }
    // This is set even when the instance is not a QApplication and nothing was applied.
    applied_ = true;
    return 0;
}

QColor SkinModule::Colour(const QString& name) const {
    for (const auto& [key, colour] : colours_) {
        if (key == name) {
            return colour;
        }
    }
    return {};
}

void AttachSkin(SkinModule& skin) {
    QFile file(QStringLiteral(":/skin/corvane.skin"));
    QByteArray data;
    // If the resource cannot be opened, the empty data makes both attach and apply return -1, and
    // the platform look stays.
    if (file.open(QIODevice::ReadOnly)) {
        data = file.readAll();
    }
    // As at every start, the results are not looked at: without the skin the program runs
    // with the platform's look.
    skin.SkinH_AttachRes(reinterpret_cast<const unsigned char*>(data.constData()),
                         static_cast<int>(data.size()), nullptr, 0, 0, 0);
    skin.SkinH_AdjustAero(255, 0, 0, 6, 0, 0, 0, 0, 0);
    skin.SkinH_SetAero(1);
}

}  // namespace corvane
