// The floor for the footprint benchmark: a plain Qt Widgets window of the main window's size
// with one table view, and nothing else.
#include <QApplication>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("floor");
    window.resize(645, 521);
    auto* layout = new QVBoxLayout(&window);
    auto* model = new QStandardItemModel(0, 4, &window);
    auto* table = new QTableView(&window);
    table->setModel(model);
    layout->addWidget(table);
    window.show();
    return app.exec();
}
