#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/music_settings.h"
#include "app/service_hosts.h"
#include "download/download_task_table.h"
#include "download/file_naming.h"

namespace corvane {

class CookieStore;
class MultiTaskDownloader;

// One menu choice: the song as its list row shows it, and the account values of the moment.
struct SongDownloadRequest {
    int quality = 0;
    SongNameParts song;
    std::string mid;
    std::string uin;
    std::string g_tk;
};

struct SongDownloadOutcome {
    enum class Result { Created, NoAddress, CreateFailed };
    Result result = Result::CreateFailed;
    int taskNumber = -1;
    std::string name;  // shown in the download list
    std::string path;  // where the file is written
};

// From a quality choice to a running (or waiting) engine task: song key, stream address, file
// name, save path and task creation. Runs on a request thread; several may run at once.
// The task table must outlive the engine: engine threads report into it until they end.
class DownloadPipeline {
public:
    DownloadPipeline(MultiTaskDownloader& engine, DownloadTaskTable& table,
                     CookieStore& cookieStore, ServiceHosts hosts);

    // The song key from the key endpoint, sent with the cookie store's sign-in cookies; empty
    // when the reply holds none.
    [[nodiscard]] std::string RequestSongKey(const std::string& g_tk, const std::string& uin,
                                             const std::string& guid, const std::string& mid);

    // The stream address, or empty when no key could be had.
    [[nodiscard]] std::string ResolveDownloadAddress(const SongDownloadRequest& request,
                                                     const std::string& guid);

    // Resolves, names and creates the task, paused: whether it starts now is decided where its
    // row is made (DownloadQueue::AddCreatedTask), in the same step.
    [[nodiscard]] SongDownloadOutcome StartSongDownload(const SongDownloadRequest& request,
                                                        const MusicSettings& settings);

    // Makes a failed task anew on its path, running, from a freshly resolved address (the old
    // one when no key can be had now: song keys expire). The path stays claimed throughout.
    // The new task number, or -1 when that fails.
    [[nodiscard]] int RestartTask(int oldTaskNumber, int threadCount, const std::string& uin,
                                  const std::string& g_tk);

private:
    // Creates the engine task paused, records it, then starts it when asked, so that no report
    // of the task can arrive before its record exists.
    [[nodiscard]] int CreateRecordedTask(const std::string& address, const std::string& path,
                                         const SongSource& song,
                                         const std::optional<SongTags>& tags, int threadCount,
                                         bool start);

    MultiTaskDownloader& engine_;
    DownloadTaskTable& table_;
    CookieStore& cookieStore_;
    ServiceHosts hosts_;
};

}  // namespace corvane
