#pragma once

#include <QStyledItemDelegate>

#include <functional>

namespace corvane {

// Draws the download list's 下载进度 cell as a bar behind its percentage, with the speed and the
// time left of a running row inside it; a failed row tells why in its tooltip.
class ProgressDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Both answer for an engine task number (the row's 下载ID).
    using TaskText = std::function<QString(int taskNumber)>;

    ProgressDelegate(TaskText rateText, TaskText failureText, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The text drawn in the bar of a row: the percentage, then speed and time left when known.
    [[nodiscard]] QString BarText(const QModelIndex& index) const;

private:
    TaskText rateText_;
    TaskText failureText_;
};

}  // namespace corvane
