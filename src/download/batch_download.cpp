/*
 * Plans a batch of song downloads and gathers what went other than asked. The constructor picks
 * each song's quality and reports songs that offer none. Arrive releases request outcomes in item
 * order and files each one into the BatchReport, and SummaryText turns that report into grouped
 * text.
 */
#include "download/batch_download.h"

#include "download/quality.h"

namespace corvane {
namespace {

// As the song menu names the qualities.
std::string QualityName(int quality) {
    switch (quality) {
        case 1:
            return "128K mp3";
        case 2:
            return "320K mp3";
        case 3:
            return "APE";
        case 4:
            return "FLAC";
        default:
            return {};
    }
}

// Adds a heading and its names, set off from earlier groups by a blank line; an empty group adds
// nothing. Past the limit, the count shown is of every name: 25 names with a limit of 20 list 20,
// then 25.
void AppendGroup(std::string& text, const char* heading, const std::vector<std::string>& names,
                 size_t namesPerGroup) {
    if (names.empty()) {
        return;
    }
    if (!text.empty()) {
        text += "\n\n";
    }
    text += heading;
    for (size_t i = 0; i < names.size() && i < namesPerGroup; ++i) {
        text += "\n" + names[i];
    }
    if (names.size() > namesPerGroup) {
        text += "\n……等" + std::to_string(names.size()) + "首";
    }
}

}  // namespace

int PickBatchQuality(int chosen, std::string_view formatTags) {
    if (chosen < 1 || chosen > 4) {
        return 0;
    }
    // The quality numbers run from 128k mp3 (1) up to FLAC (4): below is a smaller number.
    for (int quality = chosen; quality >= 1; --quality) {
        // Example: chosen 4 with tags offering 2 and 3 tries 4, then returns 3; a number above the
        // chosen one is never tried.
        if (RowHasQuality(quality, formatTags)) {
            return quality;
        }
    }
    return 0;
}

std::string BatchSongName(const SongNameParts& song) {
    return song.singer.empty() ? song.title : song.title + " - " + song.singer;
}

std::string BatchReport::SummaryText(size_t namesPerGroup) const {
    std::vector<std::string> fellBack;
    for (const FallBack& each : otherQuality) {
        fellBack.push_back(each.song + "（" + QualityName(each.quality) + "）");
    }
    std::string text;
    AppendGroup(text, "以下歌曲没有你选择的格式，已改用其他格式下载：", fellBack, namesPerGroup);
    AppendGroup(text, "以下歌曲没有可以下载的格式：", offeredNothing, namesPerGroup);
    AppendGroup(text, "以下歌曲获取不到下载地址：", noAddress, namesPerGroup);
    AppendGroup(text, "以下歌曲创建下载任务失败：", createFailed, namesPerGroup);
    return text;
}

BatchDownload::BatchDownload(const std::vector<BatchSong>& songs, int chosenQuality)
    : chosen_(chosenQuality) {
    for (const BatchSong& song : songs) {
        const int quality = PickBatchQuality(chosenQuality, song.formatTags);
        // Songs with nothing to offer never become items, so an index given to Arrive counts
        // positions in Items(), not in songs.
        if (quality == 0) {
            report_.offeredNothing.push_back(BatchSongName(song.song));
        } else {
            items_.push_back(BatchItem{quality, song.song, song.mid});
        }
    }
}

std::vector<SongDownloadOutcome> BatchDownload::Arrive(size_t index, SongDownloadOutcome outcome) {
    std::vector<SongDownloadOutcome> ready;
    // An index below nextShown_ or already waiting in early_ counts as told twice and returns
    // nothing.
    if (index >= items_.size() || index < nextShown_ || early_.contains(index)) {
        return ready;
    }
    early_.emplace(index, std::move(outcome));
    // Drains the run of consecutive outcomes from nextShown_. With three items, index 2 alone
    // returns nothing, then 0 returns [0], then 1 returns [1, 2].
    for (auto next = early_.find(nextShown_); next != early_.end();
         next = early_.find(nextShown_)) {
        const BatchItem& item = items_[nextShown_];
        const std::string name = BatchSongName(item.song);
        switch (next->second.result) {
            case SongDownloadOutcome::Result::Created:
                // Only a created task counts as a fallback; a song that fell back and then failed
                // appears under its failure alone.
                if (item.quality != chosen_) {
                    report_.otherQuality.push_back({name, item.quality});
                }
                break;
            case SongDownloadOutcome::Result::NoAddress:
                report_.noAddress.push_back(name);
                break;
            case SongDownloadOutcome::Result::CreateFailed:
                report_.createFailed.push_back(name);
                break;
        }
        ready.push_back(std::move(next->second));
        early_.erase(next);
        ++nextShown_;
    }
    return ready;
}

}  // namespace corvane
