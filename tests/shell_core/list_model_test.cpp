/*
 * Tests for ListModel, a table of text rows with fixed columns. Each row is cut or padded to the
 * column count, and cell reads and writes outside the grid fail quietly. Single and multiple
 * selection follow rows as rows above them are removed. Each change reaches an attached
 * ListObserver in a fixed call order. RecordingObserver turns every callback into a short string,
 * so a whole sequence is checked with one comparison. The last two tests cover the column layouts
 * of MainLists and how SelectedSongInfo joins the selected song's fields.
 */
#include "app/list_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_lists.h"

namespace corvane {
namespace {

// Records the calls a view would receive.
class RecordingObserver : public ListObserver {
public:
    // Logged as "+first x count" with no spaces: one row inserted at index 1 gives "+1x1".
    void BeforeInsertRows(int first, int count) override { Log("+" + Span(first, count)); }
    void AfterInsertRows() override { Log("+done"); }
    // Removals use the same span format with "-": removing row 0 alone gives "-0x1".
    void BeforeRemoveRows(int first, int count) override { Log("-" + Span(first, count)); }
    void AfterRemoveRows() override { Log("-done"); }
    void CellsChanged(int row) override { Log("cells" + std::to_string(row)); }
    void SelectionChanged(int row) override { Log("select" + std::to_string(row)); }

    // Public so a test can compare the whole ordered sequence against an expected vector.
    std::vector<std::string> calls;

private:
    static std::string Span(int first, int count) {
        return std::to_string(first) + "x" + std::to_string(count);
    }
    void Log(std::string call) { calls.push_back(std::move(call)); }
};

// Three columns with widths 10, 20 and 0; each case builds a fresh model so no rows or selection
// carry over.
ListModel ThreeColumns() {
    return ListModel({{"a", 10}, {"b", 20}, {"c", 0}});
}

TEST(ListModel, RowsTakeTheColumnCount) {
    ListModel model = ThreeColumns();
    // AddRow returns the new row's index. A single cell is padded with empty strings to three, and
    // a fourth cell is dropped.
    EXPECT_EQ(model.AddRow({{"x"}, 1}), 0);
    EXPECT_EQ(model.AddRow({{"1", "2", "3", "dropped"}}), 1);
    EXPECT_EQ(model.Row(0).cells, (std::vector<std::string>{"x", "", ""}));
    EXPECT_EQ(model.Row(0).imageIndex, 1);
    EXPECT_EQ(model.Row(1).cells, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(model.Cell(1, 2), "3");
    // Reads outside the grid return an empty string instead of failing: row 2 does not exist,
    // column 3 is past the last, and row -1 is negative.
    EXPECT_EQ(model.Cell(2, 0), "");
    EXPECT_EQ(model.Cell(0, 3), "");
    EXPECT_EQ(model.Cell(-1, 0), "");
    // SetCell reports false and changes nothing when the column or row is out of range.
    EXPECT_FALSE(model.SetCell(0, 3, "no"));
    EXPECT_FALSE(model.SetCell(5, 0, "no"));
    EXPECT_TRUE(model.SetCell(0, 2, "yes"));
    EXPECT_EQ(model.Cell(0, 2), "yes");
}

TEST(ListModel, SelectionFollowsRemovedRows) {
    struct Case {
        int selected;
        int removed;
        int selectedAfter;
    };
    // Traced: row 2 selected and row 0 removed moves the selection up to 1. Removing the selected
    // row itself clears it to -1. Removing a row below leaves it unchanged. No selection stays -1.
    // Removing the missing row 7 changes nothing.
    const Case cases[] = {{2, 0, 1}, {2, 2, -1}, {1, 2, 1}, {-1, 0, -1}, {0, 7, 0}};
    for (const Case& c : cases) {
        ListModel model = ThreeColumns();
        for (int i = 0; i < 3; ++i) {
            model.AddRow({{std::to_string(i)}});
        }
        model.SelectRow(c.selected);
        model.RemoveRow(c.removed);
        EXPECT_EQ(model.SelectedRow(), c.selectedAfter) << c.selected << " " << c.removed;
        if (c.selectedAfter >= 0) {
            // Each row's first cell holds its original index, so this proves the selection still
            // points at the same row content after the shift.
            EXPECT_EQ(model.Cell(model.SelectedRow(), 0), std::to_string(c.selected));
        }
    }
}

TEST(ListModel, SeveralSelectedRowsStayInListOrderAndFollowTheRows) {
    struct Case {
        std::vector<int> fromView;
        int removed;  // -1: nothing removed
        std::vector<int> selectedAfter;
        int firstAfter;
    };
    const Case cases[] = {
        {{3, 0, 2}, -1, {0, 2, 3}, 0},  // a view reports in click order; the model keeps list order
        {{1, 1, 9, -2}, -1, {1}, 1},    // repeats and rows outside the list are dropped
        {{0, 2, 4}, 2, {0, 3}, 0},      // the removed row leaves, the rows below move up
        {{1, 3}, 0, {0, 2}, 0},        {{}, -1, {}, -1},
    };
    // Five rows this time so that view indices up to 4 are valid; 9 and -2 fall outside.
    for (const Case& c : cases) {
        ListModel model = ThreeColumns();
        for (int i = 0; i < 5; ++i) {
            model.AddRow({{std::to_string(i)}});
        }
        RecordingObserver observer;
        model.SetObserver(&observer);
        model.TakeSelectionFromView(c.fromView);
        EXPECT_TRUE(observer.calls.empty());  // the view already shows it
        if (c.removed >= 0) {
            model.RemoveRow(c.removed);
        }
        EXPECT_EQ(model.SelectedRows(), c.selectedAfter) << testing::PrintToString(c.fromView);
        // SelectedRow gives the first selected row in list order, or -1 when none is selected.
        EXPECT_EQ(model.SelectedRow(), c.firstAfter) << testing::PrintToString(c.fromView);
    }

    // Selecting one row from the program narrows a view's selection to it, and the view hears.
    ListModel model = ThreeColumns();
    for (int i = 0; i < 3; ++i) {
        model.AddRow({{std::to_string(i)}});
    }
    RecordingObserver observer;
    model.SetObserver(&observer);
    // Two rows are taken from the view silently, and then row 0 is selected from the program. Row
    // 0 was already first, yet a "select0" call is expected because the selection narrowed.
    model.TakeSelectionFromView({0, 1});
    model.SelectRow(0);
    EXPECT_EQ(model.SelectedRows(), std::vector<int>{0});
    EXPECT_EQ(observer.calls, std::vector<std::string>{"select0"});
    // Clear also empties the multi-row selection.
    model.Clear();
    EXPECT_TRUE(model.SelectedRows().empty());
}

TEST(ListModel, ObserverHearsEachChangeAroundIt) {
    ListModel model = ThreeColumns();
    RecordingObserver observer;
    model.SetObserver(&observer);
    model.AddRow({{"a"}});
    model.AddRow({{"b"}});
    model.SetCell(1, 0, "B");
    model.SelectRow(1);
    // A repeated SelectRow on the row already selected produces no call, and row 9 is outside the
    // list, so it clears the selection and reports -1.
    model.SelectRow(1);  // unchanged: no call
    model.SelectRow(9);  // outside: clears
    model.RemoveRow(0);
    model.RemoveRow(4);  // missing: no call
    // Clear with one row left is reported as one removal span starting at 0. The second Clear
    // finds nothing and stays silent.
    model.Clear();
    model.Clear();  // already empty: no call
    EXPECT_EQ(observer.calls,
              (std::vector<std::string>{"+0x1", "+done", "+1x1", "+done", "cells1", "select1",
                                        "select-1", "-0x1", "-done", "-0x1", "-done"}));
}

// The column widths of each list are compared as whole vectors; search and playlist share the same
// layout.
TEST(MainLists, ColumnsOfTheFourLists) {
    const MainLists lists;
    const auto widths = [](const ListModel& model) {
        std::vector<int> result;
        for (const ListColumn& column : model.Columns()) {
            result.push_back(column.width);
        }
        return result;
    };
    EXPECT_EQ(widths(lists.search), (std::vector<int>{50, 150, 120, 130, 0, 0}));
    EXPECT_EQ(widths(lists.playlist), widths(lists.search));
    EXPECT_EQ(widths(lists.download), (std::vector<int>{50, 170, 80, 50, 100, 0}));
    EXPECT_EQ(widths(lists.completed), (std::vector<int>{50, 120, 100, 100, 100, 0}));
    // Column constants index into Columns(), so their titles pin which slot each constant names.
    EXPECT_EQ(lists.search.Columns()[kSongMidColumn].title, "mid");
    EXPECT_EQ(lists.download.Columns()[kDownloadStateColumn].title, "状态");
    EXPECT_EQ(lists.download.Columns()[kDownloadIdColumn].title, "下载ID");
}

// SelectedSongInfo returns nullopt until a row is selected, even when rows exist. It joins cells
// 1, 2 and 3 with " - ", keeping empty parts, so the second row gives "A/B -  - ".
TEST(MainLists, SelectedSongInfoNamesTitleSingerAndAlbum) {
    MainLists lists;
    EXPECT_FALSE(SelectedSongInfo(lists.search).has_value());
    lists.search.AddRow({{"", "晴天", "周杰伦", "叶惠美", "mid1", "flac"}, 1});
    lists.search.AddRow({{"", "A/B", "", "", "mid2", ""}});
    EXPECT_FALSE(SelectedSongInfo(lists.search).has_value());
    lists.search.SelectRow(0);
    EXPECT_EQ(SelectedSongInfo(lists.search), "晴天 - 周杰伦 - 叶惠美");
    lists.search.SelectRow(1);
    EXPECT_EQ(SelectedSongInfo(lists.search), "A/B -  - ");
}

}  // namespace
}  // namespace corvane
