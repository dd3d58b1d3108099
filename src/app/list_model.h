#pragma once

#include <string>
#include <vector>

namespace corvane {

// One column of a list: header text (internal text) and width in pixels; width 0 hides a
// column that only carries data for the program.
struct ListColumn {
    std::string title;
    int width = 0;
};

// One row: a text per column, and the index of the picture shown in the first column
// (-1 for none; the song lists use 0 for the HQ badge and 1 for the SQ badge).
struct ListRow {
    std::vector<std::string> cells;
    int imageIndex = -1;
};

// Told about every change so that a view can follow the model. Before* is called before the
// rows change, After* once they have.
class ListObserver {
public:
    virtual ~ListObserver() = default;
    virtual void BeforeInsertRows(int first, int count) = 0;
    virtual void AfterInsertRows() = 0;
    virtual void BeforeRemoveRows(int first, int count) = 0;
    virtual void AfterRemoveRows() = 0;
    virtual void CellsChanged(int row) = 0;
    virtual void SelectionChanged(int row) = 0;
};

// The rows of one list of the main window, held apart from any widget so that the program's
// routines read cells (the state of a download, the selected song) instead of a control.
// Lives on the UI thread; workers hand their rows to it through the UI thread.
class ListModel {
public:
    explicit ListModel(std::vector<ListColumn> columns);

    [[nodiscard]] const std::vector<ListColumn>& Columns() const { return columns_; }
    [[nodiscard]] int RowCount() const { return static_cast<int>(rows_.size()); }
    [[nodiscard]] const ListRow& Row(int row) const { return rows_.at(static_cast<size_t>(row)); }
    // The cell's text; empty for a row or column that does not exist.
    [[nodiscard]] std::string Cell(int row, int column) const;

    // Appends a row (cells beyond the column count are dropped, missing ones are empty) and
    // returns its index.
    int AddRow(ListRow row);
    // Sets one cell; false when the row or column does not exist.
    bool SetCell(int row, int column, std::string text);
    // Removes one row; false when it does not exist. The selection follows the rows.
    bool RemoveRow(int row);
    void Clear();
    // Puts rows in place of every row at once (one removal and one insertion for a view,
    // however many rows), then selects selectedRow (-1 for none).
    void ReplaceRows(std::vector<ListRow> rows, int selectedRow);

    // The selected row, -1 when none.
    [[nodiscard]] int SelectedRow() const { return selectedRow_; }
    // Selects a row; an index outside the rows clears the selection.
    void SelectRow(int row);
    // Every selected row in list order (the one of SelectedRow, or none, unless a view that
    // allows several chose more).
    [[nodiscard]] const std::vector<int>& SelectedRows() const { return selectedRows_; }
    // The selection a view made, told back without an observer call; rows outside the list are
    // dropped. SelectedRow becomes the first of them.
    void TakeSelectionFromView(std::vector<int> rows);

    // The observer is not owned; nullptr detaches it.
    void SetObserver(ListObserver* observer) { observer_ = observer; }

private:
    std::vector<ListColumn> columns_;
    std::vector<ListRow> rows_;
    int selectedRow_ = -1;
    std::vector<int> selectedRows_;  // ascending
    ListObserver* observer_ = nullptr;
};

}  // namespace corvane
