#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

#include "app/service_hosts.h"
#include "pipeline_ui/user_prompts.h"

class QLineEdit;
class QPushButton;

namespace corvane {

struct AppState;

// The search page: the button starts one search on a worker thread; the reply fills the search
// list, goes on the clipboard, and the button comes back.
class SearchController : public QObject {
    Q_OBJECT
public:
    using StatusSetter = std::function<void(int part, const QString& text)>;

    SearchController(AppState& state, ServiceHosts hosts, QLineEdit* keywordEdit,
                     QPushButton* searchButton, StatusSetter setStatus, UserPrompts prompts,
                     QObject* parent);

    // Clicked handler of 按钮_搜索.
    void Search();

signals:
    // After each search, successful or not (for tests and the window).
    void searchFinished(bool filled);

private:
    AppState& state_;
    ServiceHosts hosts_;
    QPointer<QLineEdit> keywordEdit_;
    QPointer<QPushButton> searchButton_;
    StatusSetter setStatus_;
    UserPrompts prompts_;
};

}  // namespace corvane
