// The download list's bars as a user sees them: the drawn cell, and tooltips asked for with a
// help event at a row's position.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QToolTip>
#include <QTreeView>

#include "app/main_lists.h"
#include "pipeline_ui/progress_delegate.h"
#include "qt_common/qt_text.h"
#include "shell/list_view_model.h"

namespace corvane {
namespace {

class ProgressBars : public ::testing::Test {
protected:
    void SetUp() override {
        // Cells hold internal text, as the program's routines write them.
        const auto row = [](const char* task, const char* state, const char* progress) {
            return ListRow{
                {"1", "song", ToInternal(QString::fromUtf8(state)), "3M", progress, task}};
        };
        lists_.download.AddRow(row("7", "正在下载", "50%"));
        lists_.download.AddRow(row("8", "下载失败", "12%"));
        lists_.download.AddRow(row("9", "等待下载", ""));
        lists_.download.AddRow(row("10", "正在下载", ""));  // started this second
        model_ = new ListViewModel(lists_.download, &view_);
        model_->AttachTo(&view_);
        delegate_ = new ProgressDelegate(
            [](int task) { return task == 7 ? QStringLiteral("1.2M/s 0:35") : QString(); },
            [](int task) { return QStringLiteral("why %1").arg(task); }, &view_);
        view_.setItemDelegate(delegate_);
        view_.resize(470, 200);
        view_.show();
    }

    QModelIndex Progress(int row) const { return model_->index(row, 4); }

    // Asks the view for the tooltip at the centre of a cell, as the mouse resting there would.
    QString TooltipAt(int row, int column) {
        QToolTip::hideText();
        const QRect cell = view_.visualRect(model_->index(row, column));
        QHelpEvent help(QEvent::ToolTip, cell.center(),
                        view_.viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(view_.viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    MainLists lists_;
    QTreeView view_;
    ListViewModel* model_ = nullptr;
    ProgressDelegate* delegate_ = nullptr;
};

TEST_F(ProgressBars, TextOfEachRowKeepsItsPercentage) {
    EXPECT_EQ(delegate_->BarText(Progress(0)), QStringLiteral("50% 1.2M/s 0:35"));
    EXPECT_EQ(delegate_->BarText(Progress(1)), QStringLiteral("12%"));  // not running: no speed
    EXPECT_EQ(delegate_->BarText(Progress(2)), QString());              // waiting: as the cell
    EXPECT_EQ(delegate_->BarText(Progress(3)), QStringLiteral("0%"));
    EXPECT_EQ(model_->data(Progress(0), Qt::DisplayRole).toString(), QStringLiteral("50%"));
}

TEST_F(ProgressBars, BarIsFilledAsFarAsThePercentage) {
    const QImage shot = view_.viewport()->grab().toImage();
    const QRect cell = view_.visualRect(Progress(0));
    const int y = cell.top() + 3;  // above the text
    const QColor green(0x31, 0xC2, 0x7C);
    const auto at = [&](double fraction) {
        return shot.pixelColor(cell.left() + static_cast<int>(cell.width() * fraction), y);
    };
    EXPECT_EQ(at(0.15), green);
    EXPECT_EQ(at(0.40), green);
    EXPECT_NE(at(0.60), green);
    EXPECT_NE(at(0.90), green);
    // The waiting row with no figures shows an empty track.
    const QRect waiting = view_.visualRect(Progress(2));
    EXPECT_NE(shot.pixelColor(waiting.left() + 10, waiting.top() + 3), green);
}

TEST_F(ProgressBars, TooltipsSayWhyARowFailedAndHowFastOneRuns) {
    EXPECT_EQ(TooltipAt(2, 4), QString());  // waiting: nothing to tell (asked first: a shown
                                            // tooltip fades out rather than going at once)
    EXPECT_EQ(TooltipAt(1, 1), QStringLiteral("why 8"));  // anywhere on the failed row
    EXPECT_EQ(TooltipAt(1, 4), QStringLiteral("why 8"));
    EXPECT_EQ(TooltipAt(0, 4), QStringLiteral("下载速度：1.2M/s，剩余时间：0:35"));
}

}  // namespace
}  // namespace corvane
