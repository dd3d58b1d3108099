#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "download/download_pipeline.h"
#include "download/file_naming.h"

namespace corvane {

// The quality one song of a batch is downloaded in: the chosen one when its format tags offer
// it, else the best one offered below it (FLAC, APE, 320k mp3, 128k mp3), never a higher one;
// 0 when none is offered.
[[nodiscard]] int PickBatchQuality(int chosen, std::string_view formatTags);

// One song of a batch as its list row shows it.
struct BatchSong {
    SongNameParts song;
    std::string mid;
    std::string formatTags;
};

// A song to request, with the quality picked for it.
struct BatchItem {
    int quality = 0;
    SongNameParts song;
    std::string mid;
};

// What a batch did other than asked, for the one summary at its end.
struct BatchReport {
    struct FallBack {
        std::string song;
        int quality = 0;
    };
    std::vector<FallBack> otherQuality;
    std::vector<std::string> offeredNothing;
    std::vector<std::string> noAddress;
    std::vector<std::string> createFailed;

    [[nodiscard]] bool Empty() const {
        return otherQuality.empty() && offeredNothing.empty() && noAddress.empty() &&
               createFailed.empty();
    }
    // One group per kind of news, each naming at most namesPerGroup songs.
    [[nodiscard]] std::string SummaryText(size_t namesPerGroup = 20) const;
};

// A song as the summary names it: "title - singer".
[[nodiscard]] std::string BatchSongName(const SongNameParts& song);

// One quality choice for several songs: which songs are requested in which quality, and the
// requests' outcomes handed back in list order however the requests overtake one another.
class BatchDownload {
public:
    BatchDownload(const std::vector<BatchSong>& songs, int chosenQuality);

    // The songs to request, in list order; those that offer nothing are only reported.
    [[nodiscard]] const std::vector<BatchItem>& Items() const { return items_; }

    // The outcome of item index; returns the outcomes that can now be shown, in list order.
    // An index outside the items or told twice is ignored.
    [[nodiscard]] std::vector<SongDownloadOutcome> Arrive(size_t index,
                                                          SongDownloadOutcome outcome);
    // Every item has arrived.
    [[nodiscard]] bool Done() const { return nextShown_ == items_.size(); }
    [[nodiscard]] const BatchReport& Report() const { return report_; }

private:
    int chosen_;
    std::vector<BatchItem> items_;
    std::map<size_t, SongDownloadOutcome> early_;  // arrived ahead of an earlier item
    size_t nextShown_ = 0;
    BatchReport report_;
};

}  // namespace corvane
