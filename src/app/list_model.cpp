/*
 * Keeps a list's columns, rows and selection in plain vectors and reports each change to an
 * optional observer so that a view can follow. Every change of the row count is bracketed by the
 * observer's Before and After calls, so a view sees the old count first and the new one after.
 * Cell edits and selection changes each get one call. Rows are padded or cut to the column count
 * on entry, which lets Cell index any existing column without a further check. selectedRows_ is
 * kept sorted and within the rows.
 */
#include "app/list_model.h"

#include <algorithm>
#include <utility>

namespace corvane {

ListModel::ListModel(std::vector<ListColumn> columns) : columns_(std::move(columns)) {}

std::string ListModel::Cell(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= static_cast<int>(columns_.size())) {
        return {};
    }
    return rows_[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
}

int ListModel::AddRow(ListRow row) {
    // Sizing before insertion gives every stored row exactly one cell per column.
    row.cells.resize(columns_.size());
    const int index = RowCount();
    if (observer_ != nullptr) {
        observer_->BeforeInsertRows(index, 1);
    }
    rows_.push_back(std::move(row));
    if (observer_ != nullptr) {
        observer_->AfterInsertRows();
    }
    return index;
}

bool ListModel::SetCell(int row, int column, std::string text) {
    if (row < 0 || row >= RowCount() || column < 0 || column >= static_cast<int>(columns_.size())) {
        return false;
    }
    rows_[static_cast<size_t>(row)].cells[static_cast<size_t>(column)] = std::move(text);
    if (observer_ != nullptr) {
        observer_->CellsChanged(row);
    }
    return true;
}

bool ListModel::RemoveRow(int row) {
    if (row < 0 || row >= RowCount()) {
        return false;
    }
    if (observer_ != nullptr) {
        observer_->BeforeRemoveRows(row, 1);
    }
    rows_.erase(rows_.begin() + row);
    // The selection follows its rows: a removed selected row is dropped and later ones shift down,
    // e.g. rows {2, 5} with row 2 removed become {4}.
    if (selectedRow_ == row) {
        selectedRow_ = -1;
    } else if (selectedRow_ > row) {
        --selectedRow_;
    }
    std::erase(selectedRows_, row);
    for (int& selected : selectedRows_) {
        selected -= selected > row ? 1 : 0;
    }
    if (observer_ != nullptr) {
        observer_->AfterRemoveRows();
    }
    return true;
}

void ListModel::Clear() {
    if (rows_.empty()) {
        return;
    }
    if (observer_ != nullptr) {
        observer_->BeforeRemoveRows(0, RowCount());
    }
    rows_.clear();
    selectedRow_ = -1;
    selectedRows_.clear();
    if (observer_ != nullptr) {
        observer_->AfterRemoveRows();
    }
}

void ListModel::ReplaceRows(std::vector<ListRow> rows, int selectedRow) {
    // Clear reports one removal of all rows, then a single insertion covers the new count, instead
    // of one call per row.
    Clear();
    if (!rows.empty()) {
        for (ListRow& row : rows) {
            row.cells.resize(columns_.size());
        }
        if (observer_ != nullptr) {
            observer_->BeforeInsertRows(0, static_cast<int>(rows.size()));
        }
        rows_ = std::move(rows);
        if (observer_ != nullptr) {
            observer_->AfterInsertRows();
        }
    }
    SelectRow(selectedRow);
}

void ListModel::SelectRow(int row) {
    const int selected = (row >= 0 && row < RowCount()) ? row : -1;
    // A selection of several rows that collapses to one must still notify, even when SelectedRow
    // stays the same.
    const bool several = selectedRows_.size() > 1;
    selectedRows_ = selected < 0 ? std::vector<int>{} : std::vector<int>{selected};
    if (selected == selectedRow_ && !several) {
        return;
    }
    selectedRow_ = selected;
    if (observer_ != nullptr) {
        observer_->SelectionChanged(selectedRow_);
    }
}

void ListModel::TakeSelectionFromView(std::vector<int> rows) {
    // Invalid indexes are dropped, then sorting and unique keep selectedRows_ ascending without
    // duplicates.
    std::erase_if(rows, [this](int row) { return row < 0 || row >= RowCount(); });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    selectedRows_ = std::move(rows);
    selectedRow_ = selectedRows_.empty() ? -1 : selectedRows_.front();
}

}  // namespace corvane
