#include "download/download_pipeline.h"

#include <algorithm>

#include "download/engine/multi_task_downloader.h"
#include "download/local_library.h"
#include "download/quality.h"
#include "download/song_address.h"
#include "download/song_file_tagging.h"
#include "web/web_request_inet.h"

namespace corvane {
namespace {

// The step a whole download goes through before the table, and so the download list and the
// completed list, learns that it is finished: its song tags. It runs on the task's supervisor
// thread right after the engine has renamed the partial over the final path; the engine has no
// hook before that rename yet. TagSongFile replaces the file in one rename, so it works the
// same on the partial once it can run there.
void FinishSongFile(DownloadTaskTable& table, int taskNumber) {
    const DownloadTask* task = table.Find(taskNumber);
    if (task != nullptr && task->tags) {
        // A song that cannot be tagged is still a finished download, left as served.
        (void)TagSongFile(task->path, *task->tags);
    }
}

}  // namespace

DownloadPipeline::DownloadPipeline(MultiTaskDownloader& engine, DownloadTaskTable& table,
                                   CookieStore& cookieStore, ServiceHosts hosts)
    : engine_(engine), table_(table), cookieStore_(cookieStore), hosts_(std::move(hosts)) {}

std::string DownloadPipeline::RequestSongKey(const std::string& g_tk, const std::string& uin,
                                             const std::string& guid, const std::string& mid) {
    InetRequest request;
    request.url = BuildSongKeyUrl(hosts_.songKey, g_tk, uin, guid, mid);
    // No cookies argument: the store sends the sign-in cookies the login browser left in it.
    const std::string reply = WebRequestInet(request, cookieStore_, hosts_.extraCaFile);
    return CutSongKey(reply);
}

std::string DownloadPipeline::ResolveDownloadAddress(const SongDownloadRequest& request,
                                                     const std::string& guid) {
    const std::string key = RequestSongKey(request.g_tk, request.uin, guid, request.mid);
    if (key.empty()) {
        // Without a key the service answers every stream request with an error page; say so
        // now instead of creating a task that can only fail.
        return {};
    }
    return BuildStreamUrl(hosts_.stream, request.quality, request.mid, key, guid, request.uin);
}

int DownloadPipeline::CreateRecordedTask(const std::string& address, const std::string& path,
                                         const SongSource& song,
                                         const std::optional<SongTags>& tags, int threadCount,
                                         bool start) {
    std::string destination = path;
    // The reports go straight to the table, which outlives the engine's threads; the pipeline
    // itself may be gone before a task ends.
    DownloadTaskTable& table = table_;
    const int taskNumber = engine_.CreateTask(
        address, destination, threadCount,
        [&table](int number, int status, int64_t total, int64_t downloaded) {
            if (status == 0) {
                FinishSongFile(table, number);
            }
            table.OnTaskProgress(number, status, total, downloaded);
        },
        false);
    if (taskNumber < 0) {
        return -1;
    }
    table_.Add(taskNumber, address, destination, song).tags = tags;
    if (start) {
        engine_.ResumeTask(taskNumber);
    }
    return taskNumber;
}

SongDownloadOutcome DownloadPipeline::StartSongDownload(const SongDownloadRequest& request,
                                                        const MusicSettings& settings) {
    SongDownloadOutcome outcome;
    const std::string guid = MakeRequestGuid();
    const std::string address = ResolveDownloadAddress(request, guid);
    if (address.empty()) {
        outcome.result = SongDownloadOutcome::Result::NoAddress;
        return outcome;
    }
    const std::string_view extension = QualityExtension(request.quality);
    outcome.name =
        BuildFileName(settings.nametype, settings.customname, request.song, request.mid, extension);
    const std::string wanted = BuildSavePath(settings.setdir, outcome.name, extension);
    // A second download of a name that a task still holds gets a numbered name instead of
    // sharing its file.
    outcome.path = table_.ClaimPath(wanted);
    if (outcome.path != wanted) {
        outcome.name = BaseName(outcome.path);
    }
    std::optional<SongTags> tags;
    if (settings.writetags) {
        tags = SongTags{request.song.title, request.song.singer, request.song.album};
    }
    outcome.taskNumber =
        CreateRecordedTask(address, outcome.path, SongSource{request.mid, request.quality}, tags,
                           std::max(settings.downth, 1), false);
    if (outcome.taskNumber < 0) {
        table_.ReleasePath(outcome.path);
        outcome.result = SongDownloadOutcome::Result::CreateFailed;
        return outcome;
    }
    outcome.result = SongDownloadOutcome::Result::Created;
    return outcome;
}

int DownloadPipeline::RestartTask(int oldTaskNumber, int threadCount, const std::string& uin,
                                  const std::string& g_tk) {
    const DownloadTask* old = table_.Find(oldTaskNumber);
    if (old == nullptr) {
        return -1;
    }
    std::string address;
    if (!old->song.mid.empty()) {
        SongDownloadRequest request;
        request.quality = old->song.quality;
        request.mid = old->song.mid;
        request.uin = uin;
        request.g_tk = g_tk;
        address = ResolveDownloadAddress(request, MakeRequestGuid());
    }
    if (address.empty()) {
        address = old->address;
    }
    // The old record holds the path until the new one does, so no new download can take it in
    // between.
    const int renewed = CreateRecordedTask(address, old->path, old->song, old->tags,
                                           std::max(threadCount, 1), true);
    if (renewed > 0) {
        table_.LetGoOfPath(oldTaskNumber);
    }
    return renewed;
}

}  // namespace corvane
