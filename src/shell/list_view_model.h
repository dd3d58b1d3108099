#pragma once

#include <QAbstractTableModel>
#include <QPixmap>
#include <QVector>

#include "app/list_model.h"

class QTreeView;

namespace corvane {

// Shows a core list model in a view: the model holds the rows, this only reads them. The view's
// selection is written back to the model, where the program's routines read it.
class ListViewModel : public QAbstractTableModel, private ListObserver {
    Q_OBJECT

public:
    ListViewModel(ListModel& rows, QObject* parent);
    ~ListViewModel() override;

    // Pictures the rows' image index picks for the first column.
    void SetImages(QVector<QPixmap> images);
    [[nodiscard]] const QVector<QPixmap>& Images() const { return images_; }

    // Puts this model into the view with the model's column widths; width 0 hides a column
    // without stretching the others.
    void AttachTo(QTreeView* view);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;

private:
    void BeforeInsertRows(int first, int count) override;
    void AfterInsertRows() override;
    void BeforeRemoveRows(int first, int count) override;
    void AfterRemoveRows() override;
    void CellsChanged(int row) override;
    void SelectionChanged(int row) override;

    ListModel& rows_;
    QVector<QPixmap> images_;
    QTreeView* view_ = nullptr;
};

}  // namespace corvane
