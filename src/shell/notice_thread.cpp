/*
 * Runs the notice check on a worker thread and posts the result back to the UI thread. The
 * QPointer lets the posted call tell whether the window still exists.
 */
#include "shell/notice_thread.h"

#include <QPointer>

#include "pipeline_ui/ui_thread.h"
#include "shell/main_window.h"

namespace corvane {

void StartNoticeCheck(HttpGet get, std::string url, MainWindow* window) {
    if (!get) {
        return;
    }
    const QPointer<MainWindow> receiver(window);
    StartWorker([get = std::move(get), url = std::move(url), receiver] {
        NoticeResult result = CheckNotice(get, url);
        PostToUi(receiver,
                 [receiver, result = std::move(result)] { receiver->ApplyNotice(result); });
    });
}

}  // namespace corvane
