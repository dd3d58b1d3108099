#include "download/download_pipeline.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

#include "download/download_queue.h"
#include "download/engine/multi_task_downloader.h"
#include "download/engine/unfinished_download.h"
#include "download/local_library.h"
#include "download/quality.h"
#include "download/song_address.h"
#include "download/song_file_tagging.h"
#include "platform/cookie_store.h"
#include "service/login_values.h"
#include "web/web_request_inet.h"

namespace corvane {
namespace {

std::string RequestKey(CookieStore& cookies, const ServiceHosts& hosts, const std::string& g_tk,
                       const std::string& uin, const std::string& guid, const std::string& mid) {
    InetRequest request;
    request.url = BuildSongKeyUrl(hosts.songKey, g_tk, uin, guid, mid);
    // No cookies argument: the store sends the sign-in cookies the login browser left in it.
    return CutSongKey(WebRequestInet(request, cookies, hosts.extraCaFile));
}

std::string NoteOf(const std::map<std::string, std::string>& notes, std::string_view key) {
    const auto found = notes.find(std::string(key));
    return found == notes.end() ? std::string() : found->second;
}

}  // namespace

std::string RowNoteOfState(std::string_view state) {
    if (state == kStateWaiting) {
        return "waiting";
    }
    if (state == kStatePaused) {
        return "paused";
    }
    if (state == kStateFailed) {
        return "failed";
    }
    return "running";
}

std::string_view RestoredRowState(const UnfinishedDownload& download) {
    switch (download.record.state) {
        case UnfinishedState::Failed:
            return kStateFailed;
        case UnfinishedState::Paused:
            // The engine knows only paused; the row's note tells a waiting row from a paused one.
            return NoteOf(download.record.notes, kNoteRow) == "waiting" ? kStateWaiting
                                                                        : kStatePaused;
        case UnfinishedState::Running:
            break;
    }
    return kStateWaiting;
}

std::string ResolveFreshAddress(CookieStore& cookies, const ServiceHosts& hosts,
                                const SongSource& song) {
    if (song.mid.empty()) {
        return {};
    }
    // The values the sign-in capture takes from the document cookie, taken from the cookies the
    // key request is about to send.
    const std::string guid = MakeRequestGuid();
    const std::string probe = BuildSongKeyUrl(hosts.songKey, "", "", guid, song.mid);
    const LoginValues signIn = ParseLoginCookie("; " + cookies.CookieTextFor(probe, true) + ";");
    if (signIn.uin.empty()) {
        return {};
    }
    const std::string key = RequestKey(cookies, hosts, signIn.g_tk, signIn.uin, guid, song.mid);
    if (key.empty()) {
        return {};
    }
    return BuildStreamUrl(hosts.stream, song.quality, song.mid, key, guid, signIn.uin);
}

DownloadPipeline::DownloadPipeline(MultiTaskDownloader& engine, DownloadTaskTable& table,
                                   CookieStore& cookieStore, ServiceHosts hosts)
    : engine_(engine), table_(table), cookieStore_(cookieStore), hosts_(std::move(hosts)) {}

std::string DownloadPipeline::RequestSongKey(const std::string& g_tk, const std::string& uin,
                                             const std::string& guid, const std::string& mid) {
    return RequestKey(cookieStore_, hosts_, g_tk, uin, guid, mid);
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

TaskSetup DownloadPipeline::SetupFor(const SongSource& song, const std::optional<SongTags>& tags,
                                     const std::string& name) {
    TaskSetup setup;
    // The reports go straight to the table and the fresh addresses through the cookie store,
    // both of which outlive the engine's threads; the pipeline itself may be gone before a task
    // ends.
    DownloadTaskTable& table = table_;
    setup.callback = [&table](int number, int status, int64_t total, int64_t downloaded) {
        table.OnTaskProgress(number, status, total, downloaded);
    };
    if (tags) {
        // The song's tags go into the whole partial before it takes its final name, so the
        // final name never holds an untagged or half-tagged song, and the download list and the
        // completed list see the tagged file. One that cannot be tagged still finishes, as served.
        setup.beforeMove =
            [tags = *tags, format = SongFormatOfName(QualityExtension(song.quality))](
                const std::string& partialPath) { (void)TagSongFile(partialPath, tags, format); };
    }
    setup.start = false;
    setup.shownName = name;
    setup.notes[std::string(kNoteMid)] = song.mid;
    setup.notes[std::string(kNoteQuality)] = std::to_string(song.quality);
    if (tags) {
        setup.notes[std::string(kNoteTitle)] = tags->title;
        setup.notes[std::string(kNoteSinger)] = tags->artist;
        setup.notes[std::string(kNoteAlbum)] = tags->album;
    }
    CookieStore& cookies = cookieStore_;
    setup.refreshAddress = [&cookies, hosts = hosts_, song] {
        return ResolveFreshAddress(cookies, hosts, song);
    };
    return setup;
}

int DownloadPipeline::CreateRecordedTask(const std::string& address, const std::string& path,
                                         const std::string& name, const SongSource& song,
                                         const std::optional<SongTags>& tags, int threadCount,
                                         bool start) {
    std::string destination = path;
    const int taskNumber =
        engine_.CreateTask(address, destination, threadCount, SetupFor(song, tags, name));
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
    outcome.taskNumber = CreateRecordedTask(address, outcome.path, outcome.name,
                                            SongSource{request.mid, request.quality}, tags,
                                            std::max(settings.downth, 1), false);
    if (outcome.taskNumber < 0) {
        table_.ReleasePath(outcome.path);
        outcome.result = SongDownloadOutcome::Result::CreateFailed;
        return outcome;
    }
    outcome.result = SongDownloadOutcome::Result::Created;
    return outcome;
}

int DownloadPipeline::RestartTask(int oldTaskNumber, int threadCount) {
    const DownloadTask* old = table_.Find(oldTaskNumber);
    if (old == nullptr) {
        return -1;
    }
    // The address through the key request, as the engine asks for one when a stored address is
    // refused; the old one when no key can be had now.
    std::string address = ResolveFreshAddress(cookieStore_, hosts_, old->song);
    if (address.empty()) {
        address = old->address;
    }
    threadCount = std::max(threadCount, 1);
    // The old record holds the path until the new one does, so no new download can take it in
    // between. The failed task's partial download goes on where it stopped.
    int renewed = -1;
    if (std::optional<UnfinishedDownload> unfinished =
            engine_.UnfinishedDownloadOf(oldTaskNumber)) {
        unfinished->record.address = address;
        renewed = engine_.ReopenTask(*unfinished, threadCount, SetupFor(old->song, old->tags, ""));
        if (renewed > 0) {
            table_.Add(renewed, address, old->path, old->song).tags = old->tags;
            engine_.ResumeTask(renewed);
        }
    }
    if (renewed < 0) {
        renewed = CreateRecordedTask(address, old->path, BaseName(old->path), old->song, old->tags,
                                     threadCount, true);
    }
    if (renewed > 0) {
        table_.LetGoOfPath(oldTaskNumber);
    }
    return renewed;
}

std::vector<RestoredDownload> DownloadPipeline::ReopenUnfinished(const std::string& folder,
                                                                 int threadCount) {
    std::vector<RestoredDownload> restored;
    for (const UnfinishedDownload& unfinished : FindUnfinishedDownloads(folder)) {
        const ControlRecord& record = unfinished.record;
        SongSource song;
        song.mid = NoteOf(record.notes, kNoteMid);
        song.quality = std::atoi(NoteOf(record.notes, kNoteQuality).c_str());
        std::optional<SongTags> tags;
        if (record.notes.contains(std::string(kNoteTitle))) {
            tags = SongTags{NoteOf(record.notes, kNoteTitle), NoteOf(record.notes, kNoteSinger),
                            NoteOf(record.notes, kNoteAlbum)};
        }
        const int taskNumber =
            engine_.ReopenTask(unfinished, std::max(threadCount, 1), SetupFor(song, tags, ""));
        if (taskNumber < 0) {
            continue;
        }
        DownloadTask& task = table_.Add(taskNumber, record.address, record.finalPath, song);
        task.tags = tags;
        // Until it runs, the row shows how far the download had come.
        task.total.store(record.totalSize, std::memory_order_relaxed);
        task.downloaded.store(unfinished.writtenBytes, std::memory_order_relaxed);
        RestoredDownload row;
        row.taskNumber = taskNumber;
        row.name = record.shownName.empty() ? BaseName(record.finalPath) : record.shownName;
        row.state = RestoredRowState(unfinished);
        row.total = record.totalSize;
        row.downloaded = unfinished.writtenBytes;
        restored.push_back(std::move(row));
    }
    return restored;
}

}  // namespace corvane
