#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/music_settings.h"
#include "app/service_hosts.h"
#include "download/download_task_table.h"
#include "download/file_naming.h"

namespace corvane {

class CookieStore;
class MultiTaskDownloader;
struct TaskSetup;
struct UnfinishedDownload;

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

// A download found unfinished in the save folder at start-up, made a paused task again: the row
// it comes back as.
struct RestoredDownload {
    int taskNumber = -1;
    std::string name;
    std::string_view state;  // "等待下载", "已暂停" or "下载失败"
    int64_t total = 0;       // the file's size, when known
    int64_t downloaded = 0;  // bytes already written
};

// Notes kept beside a partial download, to make its row and a fresh address again later.
inline constexpr std::string_view kNoteMid = "mid";
inline constexpr std::string_view kNoteQuality = "quality";
// The tags to write once it is whole, when it has any.
inline constexpr std::string_view kNoteTitle = "title";
inline constexpr std::string_view kNoteSinger = "singer";
inline constexpr std::string_view kNoteAlbum = "album";
// The state its row showed: "running", "waiting", "paused" or "failed".
inline constexpr std::string_view kNoteRow = "row";
[[nodiscard]] std::string RowNoteOfState(std::string_view state);

// The state the row of an unfinished download comes back in: one that was running or waiting
// waits for its turn, a paused one stays paused, a failed one shows failed.
[[nodiscard]] std::string_view RestoredRowState(const UnfinishedDownload& download);

// A fresh stream address for a song: the key request with the sign-in of the moment (the sign-in
// cookies the store holds for the key host, which the request sends), then the stream address.
// Empty when no key can be had. Safe on any thread.
[[nodiscard]] std::string ResolveFreshAddress(CookieStore& cookies, const ServiceHosts& hosts,
                                              const SongSource& song);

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
    // one when no key can be had now: song keys expire). Its partial download goes on where it
    // stopped. The path stays claimed throughout. The new task number, or -1 when that fails.
    [[nodiscard]] int RestartTask(int oldTaskNumber, int threadCount);

    // Makes every unfinished download of the save folder a paused task again, recorded, in the
    // order of their final paths; those that cannot be reopened are left on disk.
    [[nodiscard]] std::vector<RestoredDownload> ReopenUnfinished(const std::string& folder,
                                                                 int threadCount);

private:
    // What every task is created with: reports into the table, the song's notes and a fresh
    // address through the key request when the server refuses the stored one.
    [[nodiscard]] TaskSetup SetupFor(const SongSource& song, const std::optional<SongTags>& tags,
                                     const std::string& name);
    // Creates the engine task paused, records it, then starts it when asked, so that no report
    // of the task can arrive before its record exists.
    [[nodiscard]] int CreateRecordedTask(const std::string& address, const std::string& path,
                                         const std::string& name, const SongSource& song,
                                         const std::optional<SongTags>& tags, int threadCount,
                                         bool start);

    MultiTaskDownloader& engine_;
    DownloadTaskTable& table_;
    CookieStore& cookieStore_;
    ServiceHosts hosts_;
};

}  // namespace corvane
