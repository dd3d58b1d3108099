#include "download/download_queue.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/main_lists.h"

namespace corvane {
namespace {

struct RecordingEngine : TaskControl {
    void ResumeTask(int n) override { calls.push_back("resume " + std::to_string(n)); }
    void PauseTask(int n) override { calls.push_back("pause " + std::to_string(n)); }
    void RestartTask(int n) override { calls.push_back("restart " + std::to_string(n)); }
    void DiscardTask(int n) override { calls.push_back("discard " + std::to_string(n)); }
    void StateShown(int n, std::string_view state) override {
        shown.push_back(std::to_string(n) + " " + std::string(state));
    }
    std::vector<std::string> shown;
    std::vector<std::string> calls;
};

class DownloadQueueTest : public ::testing::Test {
protected:
    // Creates a task as the request thread does: the start decision from the running rows.
    void Create(int taskNumber, int downnum) {
        table_.Add(taskNumber, "http://s/x", "C:\\d\\" + std::to_string(taskNumber) + ".mp3");
        queue_.AddTaskRow(taskNumber, "song" + std::to_string(taskNumber),
                          queue_.CountRunningTasks() < downnum);
    }
    void Finish(int taskNumber) { table_.OnTaskProgress(taskNumber, 0, 100, 100); }
    std::vector<std::string> Column(int column) const {
        std::vector<std::string> cells;
        for (int row = 0; row < lists_.download.RowCount(); ++row) {
            cells.push_back(lists_.download.Cell(row, column));
        }
        return cells;
    }
    using Cells = std::vector<std::string>;

    MainLists lists_;
    DownloadTaskTable table_;
    RecordingEngine engine_;
    DownloadQueue queue_{lists_.download, table_, engine_};
};

TEST_F(DownloadQueueTest, FiveDownloadsWithLimitThree) {
    for (int n = 1; n <= 5; ++n) {
        Create(n, 3);
    }
    EXPECT_EQ(Column(2), (Cells{"正在下载", "正在下载", "正在下载", "等待下载", "等待下载"}));
    EXPECT_EQ(queue_.StatusText(), "下载状态：当前下载任务5");

    queue_.Tick(3);
    EXPECT_TRUE(engine_.calls.empty());  // all three places taken

    Finish(2);
    EXPECT_TRUE(queue_.Tick(3));  // removed, and still counted as running in this tick
    EXPECT_EQ(Column(0), (Cells{"1", "2", "3", "4"}));
    EXPECT_EQ(Column(5), (Cells{"1", "3", "4", "5"}));
    // The row that moved up into the freed place (task 3) is looked at only in the next tick, so
    // this tick counted two running tasks and started the first waiting one.
    EXPECT_EQ(engine_.calls, (Cells{"resume 4"}));
    EXPECT_EQ(Column(2), (Cells{"正在下载", "正在下载", "正在下载", "等待下载"}));

    EXPECT_FALSE(queue_.Tick(3));
    EXPECT_EQ(engine_.calls.size(), 1u);  // three running again: task 5 waits
}

// Tasks come from the engine paused; the row and the start decision are made in one step, so a
// burst of choices never starts more than the limit.
TEST_F(DownloadQueueTest, CreatedTasksStartWithinTheLimitWhenTheirRowIsMade) {
    for (int n = 1; n <= 5; ++n) {
        table_.Add(n, "http://s/x", "C:\\d\\" + std::to_string(n) + ".mp3");
        EXPECT_EQ(queue_.AddCreatedTask(n, "song", 3), n <= 3) << n;
    }
    EXPECT_EQ(Column(2), (Cells{"正在下载", "正在下载", "正在下载", "等待下载", "等待下载"}));
    EXPECT_EQ(engine_.calls, (Cells{"resume 1", "resume 2", "resume 3"}));
    EXPECT_EQ(engine_.shown.back(), "5 等待下载");
}

TEST_F(DownloadQueueTest, AtMostOneWaitingTaskStartsPerTick) {
    for (int n = 1; n <= 4; ++n) {
        Create(n, 0);
    }
    queue_.Tick(0);
    EXPECT_TRUE(engine_.calls.empty());  // downnum 0: the timer never starts one
    queue_.Tick(10);
    queue_.Tick(10);
    EXPECT_EQ(engine_.calls, (Cells{"resume 1", "resume 2"}));
    lists_.download.SelectRow(3);
    queue_.StartSelected();  // the limit is not consulted
    EXPECT_EQ(engine_.calls.back(), "resume 4");
}

TEST_F(DownloadQueueTest, ProgressCells) {
    const struct {
        int64_t downloaded;
        int64_t total;
        const char* size;
        const char* progress;
    } cases[] = {
        {29, 100, "0M", "28%"},  // division before multiplication
        {999, 1000, "0M", "99%"},
        {5 * 1048576 - 1, 5 * 1048576 - 1, "4M", "100%"},
        {0, 0, "0M", "0%"},  // before the first report
        {3LL << 30, 6LL << 30, "6144M", "50%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SizeCellText(c.total), c.size) << c.total;
        EXPECT_EQ(ProgressCellText(c.downloaded, c.total), c.progress) << c.downloaded;
    }
}

TEST_F(DownloadQueueTest, OnlyRunningRowsShowProgress) {
    Create(1, 1);
    Create(2, 1);
    table_.OnTaskProgress(1, 1, 2 * 1048576, 1048576);
    table_.OnTaskProgress(2, 1, 100, 100);  // a waiting row keeps its cells
    queue_.Tick(1);
    EXPECT_EQ(Column(3), (Cells{"2M", ""}));
    EXPECT_EQ(Column(4), (Cells{"50%", ""}));
}

TEST_F(DownloadQueueTest, RowLeavesOnlyOnceItsFileIsInPlace) {
    Create(1, 1);
    table_.OnTaskProgress(1, 1, 100, 100);  // every byte written, the file not yet moved
    std::vector<int> finished;
    EXPECT_FALSE(queue_.Tick(1, &finished));
    EXPECT_EQ(Column(4), (Cells{"100%"}));
    Finish(1);
    EXPECT_TRUE(queue_.Tick(1, &finished));
    EXPECT_EQ(lists_.download.RowCount(), 0);
    EXPECT_EQ(finished, (std::vector<int>{1}));
}

TEST_F(DownloadQueueTest, DeleteLeavesNumbersUntilTheNextRemoval) {
    for (int n = 1; n <= 3; ++n) {
        Create(n, 3);
    }
    lists_.download.SelectRow(1);
    queue_.DeleteTask(queue_.SelectedTask());
    EXPECT_EQ(engine_.calls, (Cells{"discard 2"}));
    // The deleted task no longer holds its name; the others do.
    EXPECT_EQ(table_.ClaimPath("C:\\d\\2.mp3"), "C:\\d\\2.mp3");
    EXPECT_EQ(table_.ClaimPath("C:\\d\\3.mp3"), "C:\\d\\3 (2).mp3");
    queue_.DeleteTask(2);  // a row deleted already: nothing more happens
    EXPECT_EQ(engine_.calls.size(), 1u);
    EXPECT_EQ(Column(0), (Cells{"1", "3"}));
    Finish(1);
    queue_.Tick(3);
    EXPECT_EQ(Column(0), (Cells{"1"}));
    EXPECT_EQ(Column(5), (Cells{"3"}));
}

TEST_F(DownloadQueueTest, PauseAllThenStartAllWithinTheLimit) {
    for (int n = 1; n <= 4; ++n) {
        Create(n, 4);
    }
    queue_.PauseAll();
    EXPECT_EQ(Column(2), (Cells{"已暂停", "已暂停", "已暂停", "已暂停"}));
    EXPECT_EQ(engine_.calls, (Cells{"pause 1", "pause 2", "pause 3", "pause 4"}));
    EXPECT_EQ(engine_.shown, (Cells{"1 已暂停", "2 已暂停", "3 已暂停", "4 已暂停"}));
    engine_.calls.clear();
    queue_.StartAll(2);
    EXPECT_EQ(Column(2), (Cells{"正在下载", "正在下载", "等待下载", "等待下载"}));
    EXPECT_EQ(engine_.calls, (Cells{"resume 1", "resume 2"}));
}

TEST_F(DownloadQueueTest, StartAllCountsOnlyTheTasksItStarts) {
    for (int n = 1; n <= 5; ++n) {
        Create(n, 5);
    }
    for (int row : {2, 3, 4}) {
        lists_.download.SelectRow(row);
        queue_.PauseSelected();
    }
    engine_.calls.clear();
    queue_.StartAll(3);  // two already running; up to three more start
    EXPECT_EQ(engine_.calls, (Cells{"resume 3", "resume 4", "resume 5"}));
}

TEST_F(DownloadQueueTest, FailedTaskShowsAndRestarts) {
    Create(1, 1);
    Create(2, 1);
    table_.OnTaskProgress(1, -1, 100, 40);
    queue_.Tick(1);  // the failed task no longer counts as running: the waiting one starts
    EXPECT_EQ(Column(2), (Cells{"下载失败", "正在下载"}));
    EXPECT_EQ(engine_.calls, (Cells{"resume 2"}));

    lists_.download.SelectRow(0);
    queue_.StartSelected();
    queue_.StartSelected();  // a second click while the restart is under way asks nothing more
    EXPECT_EQ(engine_.calls.back(), "restart 1");
    EXPECT_EQ(std::count(engine_.calls.begin(), engine_.calls.end(), "restart 1"), 1);
    queue_.Tick(5);
    EXPECT_EQ(Column(2)[0], "正在下载");  // not marked failed again while restarting
    table_.Add(3, "http://s/x", "C:\\d\\1.mp3");
    queue_.ReplaceTask(1, 3);
    EXPECT_EQ(Column(5), (Cells{"3", "2"}));

    // A row deleted while its task was being made anew: the new task is discarded too.
    table_.OnTaskProgress(3, -1, 0, 0);
    queue_.Tick(5);
    lists_.download.SelectRow(0);
    queue_.StartSelected();
    queue_.DeleteTask(3);
    table_.Add(4, "http://s/x", "C:\\d\\1.mp3");
    queue_.ReplaceTask(3, 4);
    EXPECT_EQ(engine_.calls.back(), "discard 4");
    EXPECT_EQ(Column(5), (Cells{"2"}));
}

// Tasks that end between ticks free their places at once: every free place is filled, top
// down, and the end listener tells about each task that ends, finished or failed.
TEST_F(DownloadQueueTest, EndedTasksFreeTheirPlacesBeforeTheNextTick) {
    std::vector<int> endedTasks;
    table_.SetEndListener([&](int taskNumber) { endedTasks.push_back(taskNumber); });
    for (int n = 1; n <= 6; ++n) {
        Create(n, 3);
    }
    EXPECT_FALSE(queue_.SettleEnded(3));  // nothing ended: nothing changes
    EXPECT_TRUE(engine_.calls.empty());

    table_.OnTaskProgress(1, 1, 100, 50);  // progress is no end
    Finish(1);
    Finish(3);
    EXPECT_TRUE(queue_.SettleEnded(3));
    EXPECT_EQ(Column(5), (Cells{"2", "4", "5", "6"}));
    EXPECT_EQ(Column(0), (Cells{"1", "2", "3", "4"}));
    EXPECT_EQ(Column(2), (Cells{"正在下载", "正在下载", "正在下载", "等待下载"}));
    EXPECT_EQ(engine_.calls, (Cells{"resume 4", "resume 5"}));

    table_.OnTaskProgress(2, -1, 0, 0);  // a failure shows, and its place is taken too
    EXPECT_FALSE(queue_.SettleEnded(3));
    EXPECT_EQ(Column(2), (Cells{"下载失败", "正在下载", "正在下载", "正在下载"}));
    EXPECT_EQ(engine_.calls.back(), "resume 6");
    EXPECT_EQ(endedTasks, (std::vector<int>{1, 3, 2}));

    // A paused row whose task ended keeps its row for the tick; the limit is never exceeded.
    lists_.download.SelectRow(1);
    queue_.PauseSelected();
    Finish(4);
    EXPECT_FALSE(queue_.SettleEnded(1));
    EXPECT_EQ(queue_.CountRunningTasks(), 2);
}

TEST(DownloadTaskTable, SamePathIsNumberedWhileItsTaskRuns) {
    DownloadTaskTable table;
    EXPECT_EQ(table.ClaimPath("C:\\d\\A-B.mp3"), "C:\\d\\A-B.mp3");
    EXPECT_EQ(table.ClaimPath("C:\\d\\A-B.mp3"), "C:\\d\\A-B (2).mp3");  // claimed, not yet made
    table.Add(1, "u", "C:\\d\\A-B.mp3");
    table.Add(2, "u", "C:\\d\\A-B (2).mp3");
    EXPECT_EQ(table.ClaimPath("C:\\d\\A-B.mp3"), "C:\\d\\A-B (3).mp3");
    table.ReleasePath("C:\\d\\A-B (3).mp3");  // that task could not be created
    table.OnTaskProgress(2, -1, 0, 0);        // failed: "开始下载" restarts it on its path
    EXPECT_EQ(table.ClaimPath("C:\\d\\A-B (2).mp3"), "C:\\d\\A-B (2) (2).mp3");
    table.OnTaskProgress(1, 0, 10, 10);  // finished: a song on disk is no claim
    EXPECT_EQ(table.ClaimPath("C:\\d\\A-B.mp3"), "C:\\d\\A-B.mp3");
    EXPECT_EQ(table.ClaimPath("C:\\d.x\\noext"), "C:\\d.x\\noext");
    EXPECT_EQ(table.ClaimPath("C:\\d.x\\noext"), "C:\\d.x\\noext (2)");
}

TEST(DownloadTaskTable, ReportsForUnknownTasksAreDropped) {
    DownloadTaskTable table;
    table.OnTaskProgress(7, 1, 10, 5);
    EXPECT_TRUE(table.Empty());
    EXPECT_EQ(table.Find(7), nullptr);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// The end of a batch: the list empties after rows finished and failed rows were deleted.
TEST_F(DownloadQueueTest, EmptiedListTellsHowManyFinishedAndFailedOnce) {
    for (int n = 1; n <= 4; ++n) {
        Create(n, 4);
    }
    EXPECT_FALSE(queue_.TakeListEmptied().has_value());  // rows remain
    Finish(1);
    Finish(2);
    table_.OnTaskProgress(3, -1, 0, 0);
    (void)queue_.Tick(4);
    (void)queue_.Tick(4);  // the row that moved up finishes in the next tick
    EXPECT_EQ(Column(2), (Cells{"下载失败", "正在下载"}));
    EXPECT_FALSE(queue_.TakeListEmptied().has_value());
    queue_.DeleteTask(3);  // failed, then deleted: counts as failed
    queue_.DeleteTask(4);  // deleted while running: neither
    const auto ended = queue_.TakeListEmptied();
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->finished, 2);
    EXPECT_EQ(ended->failed, 1);
    EXPECT_FALSE(queue_.TakeListEmptied().has_value());  // told once

    // Rows deleted without one finishing or failing end nothing worth telling.
    Create(5, 3);
    queue_.DeleteTask(5);
    EXPECT_FALSE(queue_.TakeListEmptied().has_value());

    // A row removed as soon as its task ends counts as well as one removed by the timer.
    Create(6, 3);
    Finish(6);
    (void)queue_.SettleEnded(3);
    const auto settled = queue_.TakeListEmptied();
    ASSERT_TRUE(settled.has_value());
    EXPECT_EQ(settled->finished, 1);
    EXPECT_EQ(settled->failed, 0);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// A batch's rows take their turn: once rows wait, a new one waits behind them even when a place
// is free, and the timer starts them top to bottom.
TEST_F(DownloadQueueTest, BatchRowsStartInListOrder) {
    const auto add = [&](int n) {
        table_.Add(n, "http://s/x", "C:\\d\\" + std::to_string(n) + ".mp3");
        return queue_.AddBatchTask(n, "song", 2);
    };
    EXPECT_TRUE(add(1));
    EXPECT_TRUE(add(2));
    EXPECT_FALSE(add(3));
    queue_.DeleteTask(1);  // a place is free, but 3 waits for it
    EXPECT_FALSE(add(4));
    EXPECT_EQ(Column(2), (Cells{"正在下载", "等待下载", "等待下载"}));
    (void)queue_.Tick(2);  // the timer starts the first waiting row
    EXPECT_EQ(Column(5), (Cells{"2", "3", "4"}));
    EXPECT_EQ(Column(2), (Cells{"正在下载", "正在下载", "等待下载"}));
    // A single choice keeps its rule: it starts whenever a place is free, waiting rows or not.
    queue_.DeleteTask(2);
    table_.Add(5, "http://s/x", "C:\\d\\5.mp3");
    EXPECT_TRUE(queue_.AddCreatedTask(5, "song", 2));
}

}  // namespace
}  // namespace corvane
