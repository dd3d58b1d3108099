/*
 * Paints the download list's progress column as a framed bar, with a fill colour that depends on
 * the row's state text, and shows tooltips for that cell. Both paint and helpEvent read sibling
 * cells of the same row: the state column picks the case, and the download-ID column gives the
 * task number for the rateText_ and failureText_ callbacks. BarText builds the bar's label, and
 * paint shrinks the font, or falls back to the bare percentage, until the label fits the visible
 * part of the cell.
 */
#include "pipeline_ui/progress_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "app/main_lists.h"

namespace corvane {
namespace {

// Column index of the progress cell in the download list model; every other column is painted by
// the base delegate.
constexpr int kProgressColumn = 4;

const QColor kTrack(0xEE, 0xEE, 0xEE);
const QColor kFrame(0xC8, 0xC8, 0xC8);
const QColor kRunning(0x31, 0xC2, 0x7C);  // the side bar's green
const QColor kResting(0xA8, 0xC8, 0xB8);  // waiting or paused
const QColor kFailed(0xE8, 0x8A, 0x8A);

// Display text of another column in index's row, used so one cell's painting can depend on its
// neighbours.
QString CellText(const QModelIndex& index, int column) {
    return index.siblingAtColumn(column).data(Qt::DisplayRole).toString();
}

// Task number from the row's download-ID cell; text that is not a number gives 0.
int TaskOf(const QModelIndex& index) {
    return CellText(index, kDownloadIdColumn).toInt();
}

}  // namespace

ProgressDelegate::ProgressDelegate(TaskText rateText, TaskText failureText, QObject* parent)
    : QStyledItemDelegate(parent),
      rateText_(std::move(rateText)),
      failureText_(std::move(failureText)) {}

QString ProgressDelegate::BarText(const QModelIndex& index) const {
    QString percent = CellText(index, kProgressColumn);
    // Rows in any state other than running, or with no rate callback, show the percentage text as
    // it is.
    if (CellText(index, kDownloadStateColumn) != QStringLiteral("正在下载") || !rateText_) {
        return percent;
    }
    if (percent.isEmpty()) {
        percent = QStringLiteral("0%");  // started this second: no figures yet
    }
    const QString rate = rateText_(TaskOf(index));
    // An empty rate leaves the percentage alone; otherwise they are joined by one space.
    return rate.isEmpty() ? percent : percent + QLatin1Char(' ') + rate;
}

void ProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    if (index.column() != kProgressColumn) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The row's own background (selection, hover) first, without the cell's text.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const QString state = CellText(index, kDownloadStateColumn);
    // "45%" becomes 45; anything outside 0..100 is clamped, and text that is not a number gives 0.
    const int percent = std::clamp(CellText(index, kProgressColumn).remove('%').toInt(), 0, 100);
    // Insets the bar 2 px at top-left and 3 px at bottom-right to keep a margin inside the cell.
    const QRect bar = option.rect.adjusted(2, 2, -3, -3);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(kFrame);
    painter->setBrush(kTrack);
    painter->drawRect(bar);
    const QColor fill = state == QStringLiteral("正在下载")   ? kRunning
                        : state == QStringLiteral("下载失败") ? kFailed
                                                              : kResting;
    const QRect inner = bar.adjusted(1, 1, 0, 0);
    // A failed row fills the whole bar; otherwise, with an inner width of 200 px at 45%, filled is
    // 200 * 45 / 100 = 90 px.
    const int filled = state == QStringLiteral("下载失败")
                           ? inner.width()
                           : static_cast<int>(inner.width() * percent / 100);
    painter->fillRect(QRect(inner.topLeft(), QSize(filled, inner.height())), fill);

    // The text in the bar, a little smaller when it would not fit; the percentage alone when
    // even that is too wide.
    // Only the part of the bar in sight counts: a vertical scroll bar may cover its end.
    QRect shown = bar;
    if (const auto* view = qobject_cast<const QAbstractItemView*>(widget)) {
        shown = bar.intersected(view->viewport()->rect());
    }
    // 6 px are kept free so the text does not touch the frame.
    const int room = shown.width() - 6;
    QString text = BarText(index);
    QFont font = option.font;
    const auto fits = [&] { return QFontMetrics(font).horizontalAdvance(text) <= room; };
    // Pixel-sized fonts shrink 1 px at a time down to 8 px, point-sized ones 0.5 pt at a time down
    // to 6 pt, stopping as soon as the text fits.
    if (font.pixelSize() > 0) {
        for (int size = font.pixelSize(); size > 8 && !fits(); --size) {
            font.setPixelSize(size - 1);
        }
    } else {
        for (qreal size = font.pointSizeF(); size > 6.0 && !fits(); size -= 0.5) {
            font.setPointSizeF(size - 0.5);
        }
    }
    // If even the smallest size is too wide, the original font is used with only the percentage.
    if (!fits()) {
        font = option.font;
        text = CellText(index, kProgressColumn);
    }
    painter->setFont(font);
    painter->setPen(QColor(0x20, 0x20, 0x20));
    // From the left: the percentage stays in sight when a scroll bar covers the cell's end.
    painter->drawText(bar.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

bool ProgressDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                 const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Anything but a tooltip request on a valid cell goes to the base delegate.
    if (event == nullptr || event->type() != QEvent::ToolTip || !index.isValid()) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const QString state = CellText(index, kDownloadStateColumn);
    QString tip;
    if (state == QStringLiteral("下载失败") && failureText_) {
        tip = failureText_(TaskOf(index));
    } else if (state == QStringLiteral("正在下载") && rateText_) {
        const QString rate = rateText_(TaskOf(index));
        // The part before the first space fills the speed slot and the rest the time-left slot; a
        // rate with no space, or one starting with a space, gives no tooltip.
        const int space = rate.indexOf(QLatin1Char(' '));
        if (space > 0) {
            tip = QStringLiteral("下载速度：%1，剩余时间：%2")
                      .arg(rate.left(space), rate.mid(space + 1));
        }
    }
    if (tip.isEmpty()) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    QToolTip::showText(event->globalPos(), tip, view);
    // Returning true tells the view the tooltip was handled.
    return true;
}

}  // namespace corvane
