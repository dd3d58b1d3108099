#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

#include "download/download_pipeline.h"
#include "download/download_queue.h"
#include "download/local_library.h"
#include "download/transfer_rates.h"
#include "pipeline_ui/user_prompts.h"

namespace corvane {

struct AppState;
class MultiTaskDownloader;

// The download area: quality choices of the song menu start download requests on worker
// threads; the one-second timer shows progress and runs the queue; the buttons and context menus
// start, pause and delete tasks; finished songs show in the completed list.
class DownloadController : public QObject, private TaskControl {
    Q_OBJECT
public:
    using StatusSetter = std::function<void(int part, const QString& text)>;

    DownloadController(AppState& state, MultiTaskDownloader& engine, DownloadTaskTable& table,
                       DownloadPipeline& pipeline, StatusSetter setStatus, UserPrompts prompts,
                       QObject* parent);
    ~DownloadController() override;

    // A quality entry of the song menu (1 128k mp3, 2 320k mp3, 3 APE, 4 FLAC): the selected
    // row, every selected row when there are several, or the whole shown playlist.
    void QualityChosen(int quality);

    // The speed and time left of a running task ("1.2M/s 0:35"), empty before it has a speed.
    [[nodiscard]] QString RateTextOfTask(int taskNumber) const;
    // Why a failed task failed, as far as it is known.
    [[nodiscard]] QString FailureTextOfTask(int taskNumber) const;

    // The timer handler, also callable directly.
    void Tick();
    void StartAll();
    void PauseAll();
    // Context menu of the download list.
    void StartSelected();
    void PauseSelected();
    void DeleteSelected();  // asks first
    // Context menu of the completed list.
    void DeleteSelectedSong();  // asks first
    // Rebuilds the completed list from the download folder, and watches that folder from then on
    // for changes made by something other than the program.
    void ScanLibrary();
    // Brings back, as rows, the downloads left unfinished in the download folder by an earlier
    // run. Start-up only, once the settings are read.
    void RestoreUnfinished();

signals:
    // A download request has ended: created (task number) or not (-1).
    void requestFinished(int taskNumber);
    // Every request of a batch has come back (after its summary, if one was shown).
    void batchFinished();
    // After each tick: the total speed of the running downloads ("2.4M/s"), empty when none runs.
    void totalSpeedChanged(const QString& speed);
    // The download list has emptied after downloads finished or failed; text says how many.
    void listEmptied(const QString& text);

private:
    // Several songs in one choice: keys are requested a few at a time, rows appear in list order
    // as their addresses resolve, and one summary tells what was not as asked.
    void StartBatch(const ListModel& list, const std::vector<int>& rows, int quality);
    void ShowCreatedTask(const SongDownloadOutcome& outcome);
    void CheckListEmptied();

    void ResumeTask(int taskNumber) override;
    void PauseTask(int taskNumber) override;
    void RestartTask(int taskNumber) override;
    void DiscardTask(int taskNumber) override;
    void StateShown(int taskNumber, std::string_view state) override;
    // Runs the queue as soon as tasks end; one call covers every task that ended before it.
    void SettleEndedTasks();
    // The files of finished downloads, now in the download folder, show in the completed list.
    void ShowFinished(const std::vector<int>& finished);
    void WatchFolder();
    // The watched folder changed: looked at once a burst of changes is over.
    void FolderChanged();

    AppState& state_;
    MultiTaskDownloader& engine_;
    DownloadTaskTable& table_;
    DownloadPipeline& pipeline_;
    StatusSetter setStatus_;
    UserPrompts prompts_;
    DownloadQueue queue_;
    LocalLibrary library_;
    TransferRates rates_;
    QThreadPool keyRequests_;  // a batch's requests, a few at a time
    int batchesResolving_ = 0;
    QTimer timer_;
    // Set by engine threads when a task ends, cleared when the UI thread settles the queue; shared
    // with the listener, which may outlive this object by one call.
    std::shared_ptr<std::atomic<bool>> settlePending_ = std::make_shared<std::atomic<bool>>(false);
    QFileSystemWatcher watcher_;
    QTimer watchPause_;  // coalesces the watcher's bursts into one look every few seconds
};

}  // namespace corvane
