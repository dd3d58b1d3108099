/*
 * Runs one song search per click off the UI thread. Search checks the signed-in flag, reads the
 * keyword on the UI thread, disables the button and starts a worker, whose reply is posted back
 * through PostToUi. On success the search list is filled and the reply text goes on the clipboard;
 * the status, the button and searchFinished are updated either way.
 */
#include "pipeline_ui/search_controller.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>

#include "app/app_state.h"
#include "pipeline_ui/ui_thread.h"
#include "service/song_search.h"
#include "qt_common/qt_text.h"

namespace corvane {

SearchController::SearchController(AppState& state, ServiceHosts hosts, QLineEdit* keywordEdit,
                                   QPushButton* searchButton, StatusSetter setStatus,
                                   UserPrompts prompts, QObject* parent)
    : QObject(parent),
      state_(state),
      hosts_(std::move(hosts)),
      keywordEdit_(keywordEdit),
      searchButton_(searchButton),
      setStatus_(std::move(setStatus)),
      prompts_(std::move(prompts)) {}

void SearchController::Search() {
    // Without sign-in only a message is shown, with an empty title and so the default caption, and
    // nothing else changes.
    if (!state_.loggedIn.load()) {
        prompts_.tell(QString(), QStringLiteral("请点击头像登录后使用"));
        return;
    }
    if (searchButton_) {
        searchButton_->setEnabled(false);
    }
    setStatus_(0, QStringLiteral("正在搜索，请稍后"));
    // The keyword is read now, on the UI thread, and handed to the worker.
    const std::string keyword = keywordEdit_ ? ToInternal(keywordEdit_->text()) : std::string();
    // The worker gets copies of the hosts and keyword and touches this only through the guarded
    // UI-side work.
    StartWorker([this, self = QPointer<SearchController>(this), hosts = hosts_, keyword] {
        auto reply = SearchSongs(hosts, keyword);
        PostToUi(self, [this, reply = std::move(reply)] {
            // A failed search leaves the list and the clipboard as they were.
            if (reply) {
                FillSongList(state_.lists.search, reply->songs);
                QApplication::clipboard()->setText(ToQString(reply->text));
            }
            setStatus_(0, QStringLiteral("搜索完毕"));
            if (searchButton_) {
                searchButton_->setEnabled(true);
            }
            emit searchFinished(reply.has_value());
        });
    });
}

}  // namespace corvane
