/*
 * Checks PickBatchQuality and BatchDownload: the quality chosen from a song's offered-format tag
 * text, the release in list order of outcomes that arrive out of order, and the report and its
 * summary text. Outcome builds a made-up result for a task number, and Tasks reduces returned
 * outcomes to their task numbers so their order can be compared.
 */
#include "download/batch_download.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// Qualities 1 to 4 stand for 128K mp3, 320K mp3, APE and FLAC, as the case notes show; the chosen
// one is kept if offered, else the best offered below it, else 0.
TEST(PickBatchQuality, ChosenElseTheBestOfferedBelowNeverHigher) {
    struct Case {
        int chosen;
        const char* tags;
        int picked;
    };
    // The tag text is the offered formats run together without separators.
    const Case cases[] = {
        {4, "128mp3320mp3apeflac", 4},
        {4, "128mp3320mp3ape", 3},  // FLAC → APE
        {4, "128mp3320mp3", 2},     // FLAC → 320
        {4, "128mp3", 1},           // FLAC → 128
        {4, "320mp3flac", 4},
        {3, "128mp3320mp3flac", 2},  // APE not offered: 320, not the higher FLAC
        {2, "apeflac", 0},           // only higher ones: nothing
        {1, "320mp3apeflac", 0},
        {1, "128mp3", 1},
        {4, "", 0},
        {0, "128mp3", 0},  // outside 1 to 4
        {5, "128mp3320mp3apeflac", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PickBatchQuality(c.chosen, c.tags), c.picked) << c.chosen << " " << c.tags;
    }
}

SongDownloadOutcome Outcome(SongDownloadOutcome::Result result, int taskNumber) {
    SongDownloadOutcome outcome;
    outcome.result = result;
    outcome.taskNumber = taskNumber;
    outcome.name = "t" + std::to_string(taskNumber);
    return outcome;
}

std::vector<int> Tasks(const std::vector<SongDownloadOutcome>& outcomes) {
    std::vector<int> tasks;
    for (const SongDownloadOutcome& outcome : outcomes) {
        tasks.push_back(outcome.taskNumber);
    }
    return tasks;
}

TEST(BatchDownload, OutcomesComeBackInListOrderAndTheReportNamesEachKind) {
    using Result = SongDownloadOutcome::Result;
    const std::vector<BatchSong> songs = {
        {{"A", "a", ""}, "m1", "128mp3320mp3apeflac"},
        {{"B", "b", ""}, "m2", "128mp3320mp3ape"},
        {{"C", "", ""}, "m3", ""},
        {{"D", "d", ""}, "m4", "128mp3"},
        {{"E", "e", ""}, "m5", "flac"},
        {{"F", "f", ""}, "m6", "320mp3"},
    };
    // With chosen quality 4 the items are A (4), B (3), D (1), E (4) and F (2); C offers nothing
    // and gets no item, so index 2 is D.
    BatchDownload batch(songs, 4);
    ASSERT_EQ(batch.Items().size(), 5u);  // C offers nothing
    EXPECT_EQ(batch.Items()[1].mid, "m2");
    EXPECT_EQ(batch.Items()[1].quality, 3);
    EXPECT_EQ(batch.Items()[2].quality, 1);

    // Requests overtake one another; rows are still shown top to bottom.
    EXPECT_TRUE(batch.Arrive(2, Outcome(Result::Created, 12)).empty());
    EXPECT_TRUE(batch.Arrive(1, Outcome(Result::Created, 11)).empty());
    EXPECT_TRUE(batch.Arrive(1, Outcome(Result::Created, 99)).empty());  // told twice
    EXPECT_TRUE(batch.Arrive(7, Outcome(Result::Created, 99)).empty());  // no such item
    // Index 0 releases itself and the held 1 and 2 in list order; the repeated report for 1 with
    // task 99 was ignored.
    EXPECT_EQ(Tasks(batch.Arrive(0, Outcome(Result::Created, 10))), (std::vector<int>{10, 11, 12}));
    EXPECT_FALSE(batch.Done());
    // Every earlier index is already shown, so index 3 comes back at once.
    EXPECT_EQ(Tasks(batch.Arrive(3, Outcome(Result::NoAddress, -1))), (std::vector<int>{-1}));
    EXPECT_TRUE(batch.Arrive(0, Outcome(Result::Created, 99)).empty());  // already shown
    EXPECT_EQ(Tasks(batch.Arrive(4, Outcome(Result::CreateFailed, -1))), (std::vector<int>{-1}));
    // Done becomes true once all five items have been shown.
    EXPECT_TRUE(batch.Done());

    const BatchReport& report = batch.Report();
    // F was given 320K mp3 instead of FLAC yet is listed only under createFailed, not here.
    ASSERT_EQ(report.otherQuality.size(), 2u);
    // A song is named by its first two fields joined by " - "; C, whose second field is empty, is
    // named "C" alone.
    EXPECT_EQ(report.otherQuality[0].song, "B - b");
    EXPECT_EQ(report.otherQuality[1].song, "D - d");
    EXPECT_EQ(report.offeredNothing, (std::vector<std::string>{"C"}));
    EXPECT_EQ(report.noAddress, (std::vector<std::string>{"E - e"}));
    EXPECT_EQ(report.createFailed, (std::vector<std::string>{"F - f"}));
    // Groups appear in this order, each heading followed by one name per line, with a blank line
    // between groups; a changed quality is shown in full-width parentheses.
    EXPECT_EQ(report.SummaryText(),
              "以下歌曲没有你选择的格式，已改用其他格式下载：\nB - b（APE）\nD - d（128K mp3）\n\n"
              "以下歌曲没有可以下载的格式：\nC\n\n"
              "以下歌曲获取不到下载地址：\nE - e\n\n"
              "以下歌曲创建下载任务失败：\nF - f");
}

TEST(BatchDownload, QuietBatchReportsNothingAndLongGroupsAreCut) {
    // Both songs offer quality 1 and both tasks are created, so the report has nothing to say.
    BatchDownload quiet({{{"A", "a", ""}, "m1", "128mp3"}, {{"B", "b", ""}, "m2", "128mp3"}}, 1);
    (void)quiet.Arrive(0, Outcome(SongDownloadOutcome::Result::Created, 1));
    (void)quiet.Arrive(1, Outcome(SongDownloadOutcome::Result::Created, 2));
    EXPECT_TRUE(quiet.Done());
    EXPECT_TRUE(quiet.Report().Empty());
    EXPECT_EQ(quiet.Report().SummaryText(), "");

    BatchReport many;
    for (int i = 0; i < 5; ++i) {
        many.offeredNothing.push_back("S" + std::to_string(i));
    }
    // With a limit of 3, the first three names are listed and a last line gives the total of five.
    EXPECT_EQ(many.SummaryText(3), "以下歌曲没有可以下载的格式：\nS0\nS1\nS2\n……等5首");

    // A batch with no songs is done from the start.
    BatchDownload empty({}, 4);
    EXPECT_TRUE(empty.Done());
}

}  // namespace
}  // namespace corvane
