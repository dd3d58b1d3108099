#include "pipeline_ui/download_controller.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

#include "app/app_state.h"
#include "download/engine/multi_task_downloader.h"
#include "download/quality.h"
#include "pipeline_ui/ui_thread.h"
#include "shell/qt_text.h"

namespace corvane {

DownloadController::DownloadController(AppState& state, MultiTaskDownloader& engine,
                                       DownloadTaskTable& table, DownloadPipeline& pipeline,
                                       StatusSetter setStatus, QWidget* dialogParent)
    : QObject(dialogParent),
      state_(state),
      engine_(engine),
      table_(table),
      pipeline_(pipeline),
      setStatus_(std::move(setStatus)),
      dialogParent_(dialogParent),
      queue_(state.lists.download, table, *this),
      library_(state.lists.completed,
               [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }) {
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &DownloadController::Tick);
    timer_.start();
}

void DownloadController::SetQuestionAnswer(std::function<bool(const QString&)> answer) {
    answer_ = std::move(answer);
}

void DownloadController::SetMessageSink(std::function<void(const QString&)> sink) {
    messageSink_ = std::move(sink);
}

bool DownloadController::Ask(const QString& question, const QString& title) {
    if (answer_) {
        return answer_(question);
    }
    return QMessageBox::question(dialogParent_, title, question,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void DownloadController::Tell(const QString& message, const QString& title) {
    if (messageSink_) {
        messageSink_(message);
        return;
    }
    QMessageBox box(title == QStringLiteral("提示") ? QMessageBox::Information : QMessageBox::NoIcon,
                    title, message, QMessageBox::Ok, dialogParent_);
    box.exec();
}

int DownloadController::CountRunningFromWorker() {
    int running = 0;
    QMetaObject::invokeMethod(
        this, [this, &running] { running = queue_.CountRunningTasks(); },
        Qt::BlockingQueuedConnection);
    return running;
}

void DownloadController::QualityChosen(int quality) {
    const ListModel& list = state_.SongMenuSource == SongMenuList::Playlist ? state_.lists.playlist
                                                                            : state_.lists.search;
    const int row = list.SelectedRow();
    if (!RowHasQuality(quality, list.Cell(row, 5))) {
        Tell(QStringLiteral("你要下载的音乐没有你选择的格式哟，请选择其他格式下载"),
             QStringLiteral("提示"));
        return;
    }
    // The song, the account and the settings are read now and handed to the request thread.
    SongDownloadRequest request;
    request.quality = quality;
    request.song = {list.Cell(row, 1), list.Cell(row, 2), list.Cell(row, 3)};
    request.mid = list.Cell(row, 4);
    const AccountRecord account = state_.account.Get();
    request.uin = account.uin;
    request.g_tk = account.g_tk;
    const MusicSettings settings = state_.settings.Get();
    StartWorker([this, self = QPointer<DownloadController>(this), request, settings] {
        const SongDownloadOutcome outcome = pipeline_.StartSongDownload(
            request, settings, [this] { return CountRunningFromWorker(); });
        PostToUi(self, [this, outcome] {
            switch (outcome.result) {
                case SongDownloadOutcome::Result::NoAddress:
                    Tell(QStringLiteral("哎呀，好像获取不到下载地址了~~"), QStringLiteral("信息："));
                    break;
                case SongDownloadOutcome::Result::CreateFailed:
                    Tell(QStringLiteral("哎呀呀，创建下载任务失败了"), QStringLiteral("信息："));
                    break;
                case SongDownloadOutcome::Result::Created:
                    queue_.AddTaskRow(outcome.taskNumber, outcome.name, outcome.startedNow);
                    break;
            }
            emit requestFinished(outcome.taskNumber);
        });
    });
}

void DownloadController::Tick() {
    setStatus_(3, ToQString(queue_.StatusText()));
    if (queue_.Tick(state_.settings.Get().downnum)) {
        ScanLibrary();
    }
}

void DownloadController::StartAll() { queue_.StartAll(state_.settings.Get().downnum); }

void DownloadController::PauseAll() { queue_.PauseAll(); }

void DownloadController::StartSelected() { queue_.StartSelected(); }

void DownloadController::PauseSelected() { queue_.PauseSelected(); }

void DownloadController::DeleteSelected() {
    if (state_.lists.download.SelectedRow() < 0) {
        return;
    }
    if (Ask(QStringLiteral("确定删除本下载任务吗？"), QStringLiteral("提示"))) {
        queue_.DeleteSelected();
    }
}

void DownloadController::DeleteSelectedSong() {
    const std::string question = library_.DeleteQuestion();
    if (question.empty() || !Ask(ToQString(question), QStringLiteral("提示"))) {
        return;
    }
    if (!library_.DeleteSelectedFile(state_.settings.Get().setdir)) {
        Tell(QStringLiteral("删除歌曲失败"), QStringLiteral("信息："));
    }
}

void DownloadController::ScanLibrary() { library_.ScanLocalLibrary(state_.settings.Get().setdir); }

void DownloadController::ResumeTask(int taskNumber) { engine_.ResumeTask(taskNumber); }

void DownloadController::PauseTask(int taskNumber) { engine_.PauseTask(taskNumber); }

void DownloadController::RestartTask(int taskNumber) {
    const int threads = state_.settings.Get().downth;
    StartWorker([this, self = QPointer<DownloadController>(this), taskNumber, threads] {
        const int renewed = pipeline_.RestartTask(taskNumber, threads);
        PostToUi(self, [this, taskNumber, renewed] {
            if (renewed > 0) {
                queue_.ReplaceTask(taskNumber, renewed);
            } else {
                queue_.RestartFailed(taskNumber);
            }
        });
    });
}

}  // namespace corvane
