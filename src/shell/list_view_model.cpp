/*
 * Adapts a ListModel to Qt's table model. For its lifetime it registers itself as the list's
 * observer. The list's insert, remove, cell and selection notices then become Qt's begin/end row
 * calls, dataChanged and selection-model updates. In the other direction, AttachTo connects the
 * view's selection model, so every selection change goes back to the ListModel as row numbers.
 */
#include "shell/list_view_model.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTreeView>

#include "qt_common/qt_text.h"
#include "shell/plain_header.h"

namespace corvane {

ListViewModel::ListViewModel(ListModel& rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows) {
    rows_.SetObserver(this);
}

ListViewModel::~ListViewModel() {
    // Unregisters so the list never calls into a destroyed model.
    rows_.SetObserver(nullptr);
}

void ListViewModel::SetImages(QVector<QPixmap> images) {
    images_ = std::move(images);
    // Only column 0 shows pictures, so only that column is marked changed.
    if (rowCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
    }
}

void ListViewModel::AttachTo(QTreeView* view) {
    view_ = view;
    view->setHeader(new PlainHeader(Qt::Horizontal, view));
    view->setModel(this);
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    // A minimum of 0 lets a width-0 column collapse. Interactive mode without last-section stretch
    // keeps the stored widths as set.
    header->setMinimumSectionSize(0);
    header->setSectionResizeMode(QHeaderView::Interactive);
    const auto& columns = rows_.Columns();
    for (int column = 0; column < static_cast<int>(columns.size()); ++column) {
        header->resizeSection(column, columns[static_cast<size_t>(column)].width);
    }
    // A click on empty space clears the selection but keeps the current index, so the model
    // follows the selected rows rather than the current one.
    QItemSelectionModel* selection = view->selectionModel();
    connect(selection, &QItemSelectionModel::selectionChanged, this, [this, selection] {
        std::vector<int> selected;
        // selectedRows gives one index per selected row, and only its row number is passed on.
        for (const QModelIndex& row : selection->selectedRows()) {
            selected.push_back(row.row());
        }
        rows_.TakeSelectionFromView(std::move(selected));
    });
}

int ListViewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_.RowCount();
}

int ListViewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.Columns().size());
}

QVariant ListViewModel::data(const QModelIndex& index, int role) const {
    // Guards against a view asking for a row the list no longer holds.
    if (!index.isValid() || index.row() >= rows_.RowCount()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return ToQString(rows_.Cell(index.row(), index.column()));
    }
    if (role == Qt::DecorationRole && index.column() == 0) {
        const int image = rows_.Row(index.row()).imageIndex;
        // An index outside the pictures shows none: kBadgeSq, which is 1, needs at least two
        // pictures.
        if (image >= 0 && image < images_.size()) {
            return images_[image];
        }
    }
    return {};
}

QVariant ListViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    const auto& columns = rows_.Columns();
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(columns.size())) {
        return {};
    }
    return ToQString(columns[static_cast<size_t>(section)].title);
}

void ListViewModel::BeforeInsertRows(int first, int count) {
    // count rows starting at first occupy first to first+count-1; first 5 with count 3 gives rows
    // 5 to 7. AfterInsertRows must follow once the list holds them.
    beginInsertRows({}, first, first + count - 1);
}

void ListViewModel::AfterInsertRows() {
    endInsertRows();
}

void ListViewModel::BeforeRemoveRows(int first, int count) {
    beginRemoveRows({}, first, first + count - 1);
}

void ListViewModel::AfterRemoveRows() {
    endRemoveRows();
}

void ListViewModel::CellsChanged(int row) {
    // Marks every column of the row changed, with no role list, so all roles are refreshed.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void ListViewModel::SelectionChanged(int row) {
    if (view_ == nullptr || view_->selectionModel() == nullptr) {
        return;
    }
    // A negative row clears both the selection and the current index. NoUpdate leaves the
    // just-cleared selection alone.
    if (row < 0) {
        view_->selectionModel()->clearSelection();
        view_->selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
        return;
    }
    // ClearAndSelect with Rows selects this whole row and nothing else. The change fires
    // selectionChanged, so the lambda in AttachTo hands the row back to the list.
    view_->selectionModel()->setCurrentIndex(
        index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

}  // namespace corvane
