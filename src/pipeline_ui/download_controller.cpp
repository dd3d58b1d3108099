#include "pipeline_ui/download_controller.h"

#include <QCoreApplication>
#include <QThread>

#include "app/app_state.h"
#include "download/batch_download.h"
#include "download/engine/multi_task_downloader.h"
#include "download/failure_text.h"
#include "download/quality.h"
#include "pipeline_ui/ui_thread.h"
#include "platform/paths.h"
#include "qt_common/qt_text.h"

namespace corvane {
namespace {

// How long the completed list waits after a change in its folder before it looks, so that a
// burst of changes costs one look.
constexpr int kWatchPauseMs = 2000;

}  // namespace

DownloadController::DownloadController(AppState& state, MultiTaskDownloader& engine,
                                       DownloadTaskTable& table, DownloadPipeline& pipeline,
                                       StatusSetter setStatus, UserPrompts prompts, QObject* parent)
    : QObject(parent),
      state_(state),
      engine_(engine),
      table_(table),
      pipeline_(pipeline),
      setStatus_(std::move(setStatus)),
      prompts_(std::move(prompts)),
      queue_(state.lists.download, table, *this),
      library_(state.lists.completed,
               [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }) {
    // Few enough that the service is not flooded, enough that a long list resolves quickly.
    keyRequests_.setMaxThreadCount(4);
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &DownloadController::Tick);
    timer_.start();
    WatchFolder();
    table_.SetEndListener(
        [this, self = QPointer<DownloadController>(this), pending = settlePending_](int) {
            if (!pending->exchange(true)) {
                PostToUi(self, [this] { SettleEndedTasks(); });
            }
        });
}

DownloadController::~DownloadController() {
    table_.SetEndListener(nullptr);
    // Requests not yet begun are dropped; the pool waits for the few under way.
    keyRequests_.clear();
}

void DownloadController::SettleEndedTasks() {
    settlePending_->store(false);
    std::vector<int> finished;
    if (queue_.SettleEnded(state_.settings.Get().downnum, &finished)) {
        ShowFinished(finished);
    }
    CheckListEmptied();
}

void DownloadController::WatchFolder() {
    watchPause_.setSingleShot(true);
    watchPause_.setInterval(kWatchPauseMs);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (!watchPause_.isActive()) {
            watchPause_.start();
        }
    });
    connect(&watchPause_, &QTimer::timeout, this, &DownloadController::FolderChanged);
}

void DownloadController::QualityChosen(int quality) {
    const bool wholePlaylist = state_.SongMenuSource == SongMenuList::PlaylistAll;
    const ListModel& list = state_.SongMenuSource == SongMenuList::Playlist || wholePlaylist
                                ? state_.lists.playlist
                                : state_.lists.search;
    std::vector<int> rows = list.SelectedRows();
    if (wholePlaylist) {
        rows.clear();
        for (int row = 0; row < list.RowCount(); ++row) {
            rows.push_back(row);
        }
    }
    if (rows.size() > 1) {
        StartBatch(list, rows, quality);
        return;
    }
    if (wholePlaylist && rows.empty()) {
        return;  // the playlist was emptied while the menu was open
    }
    // One song, chosen or the whole of a one-song playlist, takes the single-row way.
    const int row = rows.empty() ? list.SelectedRow() : rows.front();
    if (!RowHasQuality(quality, list.Cell(row, 5))) {
        prompts_.tell(QStringLiteral("提示"),
                      QStringLiteral("你要下载的音乐没有你选择的格式哟，请选择其他格式下载"));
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
        const SongDownloadOutcome outcome = pipeline_.StartSongDownload(request, settings);
        PostToUi(self, [this, outcome] {
            switch (outcome.result) {
                case SongDownloadOutcome::Result::NoAddress:
                    prompts_.tell(QString(), QStringLiteral("哎呀，好像获取不到下载地址了~~"));
                    break;
                case SongDownloadOutcome::Result::CreateFailed:
                    prompts_.tell(QString(), QStringLiteral("哎呀呀，创建下载任务失败了"));
                    break;
                case SongDownloadOutcome::Result::Created:
                    ShowCreatedTask(outcome);
                    break;
            }
            emit requestFinished(outcome.taskNumber);
        });
    });
}

void DownloadController::ShowCreatedTask(const SongDownloadOutcome& outcome) {
    // The limit of the moment, read with the rows it counts.
    (void)queue_.AddCreatedTask(outcome.taskNumber, outcome.name, state_.settings.Get().downnum);
}

void DownloadController::StartBatch(const ListModel& list, const std::vector<int>& rows,
                                    int quality) {
    std::vector<BatchSong> songs;
    songs.reserve(rows.size());
    for (const int row : rows) {
        songs.push_back(BatchSong{{list.Cell(row, 1), list.Cell(row, 2), list.Cell(row, 3)},
                                  list.Cell(row, 4),
                                  list.Cell(row, 5)});
    }
    // The batch belongs to the UI thread; the requests get copies of what they need.
    auto batch = std::make_shared<BatchDownload>(songs, quality);
    const AccountRecord account = state_.account.Get();
    const MusicSettings settings = state_.settings.Get();
    ++batchesResolving_;
    const auto finish = [this, batch] {
        --batchesResolving_;
        if (!batch->Report().Empty()) {
            prompts_.tell(QStringLiteral("提示"), ToQString(batch->Report().SummaryText()));
        }
        emit batchFinished();
        CheckListEmptied();
    };
    if (batch->Done()) {
        finish();
        return;
    }
    const QPointer<DownloadController> self(this);
    for (size_t index = 0; index < batch->Items().size(); ++index) {
        const BatchItem& item = batch->Items()[index];
        SongDownloadRequest request;
        request.quality = item.quality;
        request.song = item.song;
        request.mid = item.mid;
        request.uin = account.uin;
        request.g_tk = account.g_tk;
        keyRequests_.start([this, self, batch, finish, index, request, settings] {
            const SongDownloadOutcome outcome = pipeline_.StartSongDownload(request, settings);
            PostToUi(self, [this, batch, finish, index, outcome] {
                for (const SongDownloadOutcome& ready : batch->Arrive(index, outcome)) {
                    if (ready.result == SongDownloadOutcome::Result::Created) {
                        (void)queue_.AddBatchTask(ready.taskNumber, ready.name,
                                                  state_.settings.Get().downnum);
                    }
                    emit requestFinished(ready.taskNumber);
                }
                if (batch->Done()) {
                    finish();
                }
            });
        });
    }
}

void DownloadController::Tick() {
    setStatus_(3, ToQString(queue_.StatusText()));
    std::vector<int> finished;
    if (queue_.Tick(state_.settings.Get().downnum, &finished)) {
        ShowFinished(finished);
    }
    rates_.SampleDownloadList(state_.lists.download, table_, TransferRates::Clock::now());
    emit totalSpeedChanged(rates_.AnyRunning() ? ToQString(RateText(rates_.TotalBytesPerSecond()))
                                               : QString());
    CheckListEmptied();
}

void DownloadController::ShowFinished(const std::vector<int>& finished) {
    if (!library_.Scanned()) {
        ScanLibrary();
        return;
    }
    // Only the files just moved into the folder change: their rows, not a scan of the folder.
    for (const int taskNumber : finished) {
        if (const DownloadTask* task = table_.Find(taskNumber)) {
            library_.AddOrUpdateFile(task->path);
        }
    }
}

void DownloadController::FolderChanged() {
    if (library_.ChangedOutside()) {
        ScanLibrary();
    }
}

void DownloadController::CheckListEmptied() {
    if (batchesResolving_ > 0) {
        return;  // the list may empty before a batch's last rows arrive: not its end yet
    }
    if (const auto ended = queue_.TakeListEmptied()) {
        const QString text =
            QStringLiteral("下载完成%1首，失败%2首").arg(ended->finished).arg(ended->failed);
        setStatus_(0, text);
        emit listEmptied(text);
    }
}

QString DownloadController::RateTextOfTask(int taskNumber) const {
    return ToQString(rates_.RowText(taskNumber));
}

QString DownloadController::FailureTextOfTask(int taskNumber) const {
    return ToQString(FailureText(engine_.GetTaskFailure(taskNumber)));
}

void DownloadController::StartAll() {
    queue_.StartAll(state_.settings.Get().downnum);
}

void DownloadController::PauseAll() {
    queue_.PauseAll();
}

void DownloadController::StartSelected() {
    queue_.StartSelected();
}

void DownloadController::PauseSelected() {
    queue_.PauseSelected();
}

void DownloadController::DeleteSelected() {
    // The task chosen when the question is asked; the rows may move while it is open.
    const int taskNumber = queue_.SelectedTask();
    if (taskNumber < 0) {
        return;
    }
    if (prompts_.ask(QStringLiteral("提示"), QStringLiteral("确定删除本下载任务吗？"))) {
        queue_.DeleteTask(taskNumber);
        CheckListEmptied();
    }
}

void DownloadController::DeleteSelectedSong() {
    // The file chosen when the question is asked: a rescan while it is open may rebuild the rows.
    const std::optional<SongFile> song = library_.SelectedSong();
    if (!song ||
        !prompts_.ask(QStringLiteral("提示"), ToQString(LocalLibrary::DeleteQuestion(*song)))) {
        return;
    }
    if (!library_.DeleteSongFile(song->path)) {
        prompts_.tell(QString(), QStringLiteral("删除歌曲失败"));
    }
}

void DownloadController::ScanLibrary() {
    const std::string folder = state_.settings.Get().setdir;
    library_.ScanLocalLibrary(folder);
    const QString watched = QString::fromStdString(NativePath(folder).string());
    if (watcher_.directories() != QStringList{watched}) {
        if (!watcher_.directories().isEmpty()) {
            watcher_.removePaths(watcher_.directories());
        }
        (void)watcher_.addPath(watched);
    }
}

void DownloadController::RestoreUnfinished() {
    const MusicSettings settings = state_.settings.Get();
    for (const RestoredDownload& restored :
         pipeline_.ReopenUnfinished(settings.setdir, settings.downth)) {
        queue_.AddRestoredRow(restored.taskNumber, restored.name, restored.state, restored.total,
                              restored.downloaded);
    }
}

void DownloadController::ResumeTask(int taskNumber) {
    engine_.ResumeTask(taskNumber);
}

void DownloadController::PauseTask(int taskNumber) {
    engine_.PauseTask(taskNumber);
}

void DownloadController::DiscardTask(int taskNumber) {
    // Connections, the file and the partial download go; the download does not come back at
    // the next start.
    engine_.DiscardTask(taskNumber);
}

void DownloadController::StateShown(int taskNumber, std::string_view state) {
    // Kept with the partial download, so that a waiting row comes back waiting and a paused one
    // paused.
    engine_.SetTaskNote(taskNumber, std::string(kNoteRow), RowNoteOfState(state));
}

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
