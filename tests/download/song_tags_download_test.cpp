/*
 * Downloads songs from the simulated service through the download pipeline and checks the files
 * that arrive. SetUp starts the simulator, builds the pipeline over the engine, task table, cookie
 * store and the service's hosts, and signs in. Download builds a request from a song's texts,
 * starts it, resumes its task and polls the table until it ends. With tag writing on, each file
 * must carry the song's texts around the served audio; with it off, or when random bytes are
 * served, it must match what was served byte for byte.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "download/download_pipeline.h"
#include "download/engine/multi_task_downloader.h"
#include "download/tag_reading.h"
#include "platform/code_page.h"
#include "platform/cookie_store.h"
#include "platform/paths.h"
#include "service/song_record.h"
#include "sim_support.h"
#include "stream_server.h"
#include "support/file_sha256.h"
#include "support/simulated_service.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using testing::AudioPart;
using testing::ReadBytes;
using testing::ReadStoredTags;

// Qualities 1 and 2 are MP3, 3 is APE and anything else FLAC; this picks the form in which the
// stored tags and the audio part are read.
SongFormat FormatOfQuality(int quality) {
    return quality <= 2 ? SongFormat::kMp3 : quality == 3 ? SongFormat::kApe : SongFormat::kFlac;
}

// Title and singer are expected without "?", since the row's cells have them removed before the
// request is made.
std::string WithoutQuestionMarks(std::string text) {
    std::erase(text, '?');
    return text;
}

// Songs downloaded from the simulator through the pipeline, with the tag switch on and off.
class SongTagsDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        vesk_sim::SimulatorOptions options;
        // Each stream is 300000 bytes; the comparisons below size their buffers by StreamSize().
        options.streamSize = 300000;
        ASSERT_TRUE(service_.Start(folder_.Path(), options));
        sim_ = service_.sim.get();
        pipeline_ = std::make_unique<DownloadPipeline>(engine_, table_, cookies_, service_.hosts);
        settings_.setdir = InternalPath(folder_.Path());
        settings_.nametype = 2;
        // Signs in with the same cookie store that the pipeline was given.
        service_.SignIn(cookies_);
    }

    // One download as the song menu makes it from the song's row, awaited to its end.
    struct Finished {
        std::string path;
        int status = 1;
        std::string stream;  // the simulator's name of what was served
    };
    Finished Download(const vesk_sim::Song& song, int quality) {
        SongDownloadRequest request;
        request.quality = quality;
        // The row's cells: the song's texts in the internal code page, "?" removed.
        request.song = {RemoveQuestionMarks(Utf8ToGbk(song.title)),
                        RemoveQuestionMarks(Utf8ToGbk(song.singer)),
                        RemoveQuestionMarks(Utf8ToGbk(song.album))};
        request.mid = song.mid;
        request.uin = std::string(vesk_sim::kDemoAccount);
        request.g_tk = "5381";
        const SongDownloadOutcome outcome = pipeline_->StartSongDownload(request, settings_);
        EXPECT_EQ(outcome.result, SongDownloadOutcome::Result::Created);
        Finished finished;
        const vesk_sim::QualityForm& form = vesk_sim::kQualities[quality - 1];
        finished.stream = std::string(form.prefix) + song.mid + "." + form.extension;
        finished.path = outcome.path;
        // The created task is resumed through the engine by its number before its end is awaited.
        engine_.ResumeTask(outcome.taskNumber);
        const DownloadTask* task = table_.Find(outcome.taskNumber);
        // Polls at most 600 times, 20 ms apart, so about 12 seconds, and stops at once when the
        // task has ended or is not in the table.
        for (int i = 0; i < 600 && task != nullptr && !task->ended.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // A task missing from the table reads as status 1, so the status checks fail rather than
        // pass.
        finished.status = task != nullptr ? task->status.load() : 1;
        return finished;
    }

    // The first songs of the catalogue: Chinese, Korean and Japanese names, then a title and a
    // singer with "?" ("你在哪里?" by "AC/DC乐队?"), with each quality they offer.
    std::vector<std::pair<const vesk_sim::Song*, int>> Downloads() const {
        std::vector<std::pair<const vesk_sim::Song*, int>> downloads;
        for (size_t i = 0; i < 4; ++i) {
            const vesk_sim::Song& song = sim_->GetCatalogue().Songs()[i];
            for (int quality = 1; quality <= 4; ++quality) {
                // Each entry of kQualities names a size member of the song; a quality is offered
                // only where that size is not zero.
                if (song.*(vesk_sim::kQualities[quality - 1].size) != 0) {
                    downloads.emplace_back(&song, quality);
                }
            }
        }
        return downloads;
    }

    testing::TempFolder folder_;
    testing::SimulatedService service_;
    vesk_sim::Simulator* sim_ = nullptr;
    CookieStore cookies_;
    DownloadTaskTable table_;
    MultiTaskDownloader engine_;  // after the table: its threads report into it until they end
    std::unique_ptr<DownloadPipeline> pipeline_;
    MusicSettings settings_;
};

TEST_F(SongTagsDownloadTest, EveryFormatArrivesWithTheRowsTagsAndTheServedAudio) {
    const auto downloads = Downloads();
    // The count of twelve and the last title pin the catalogue order this test relies on.
    ASSERT_EQ(downloads.size(), 12u);
    ASSERT_EQ(downloads.back().first->title, GbkToUtf8("你在哪里?"));
    for (const auto& [song, quality] : downloads) {
        const Finished finished = Download(*song, quality);
        SCOPED_TRACE(finished.stream);
        EXPECT_EQ(finished.status, 0);
        const SongFormat format = FormatOfQuality(quality);
        const std::filesystem::path file = NativePath(finished.path);
        const testing::StoredTags stored = ReadStoredTags(file, format);
        EXPECT_EQ(stored.title, WithoutQuestionMarks(song->title));
        EXPECT_EQ(stored.artist, WithoutQuestionMarks(song->singer));
        EXPECT_EQ(stored.album, song->album);
        if (format == SongFormat::kMp3) {
            EXPECT_EQ(stored.mp3Form, "2.3 UTF-16");
        }
        // The served bytes are rebuilt from the stream name starting at offset 0; only the audio
        // parts are compared, since tagging changes the rest of the file.
        std::string served(sim_->StreamSize(), '\0');
        vesk_sim::FillServedBytes(finished.stream, served.size(), 0, served.data(), served.size());
        const std::string audio = AudioPart(served, format);
        // An empty audio part would let the comparison below pass on any file, so it stops the
        // test here.
        ASSERT_FALSE(audio.empty());
        EXPECT_TRUE(AudioPart(ReadBytes(file), format) == audio);
    }
}

TEST_F(SongTagsDownloadTest, WithTheSwitchOffFilesAreExactlyAsServed) {
    settings_.writetags = false;
    const vesk_sim::Song& song = sim_->GetCatalogue().Songs()[0];  // offers every quality
    for (int quality = 1; quality <= 4; ++quality) {
        const Finished finished = Download(song, quality);
        EXPECT_EQ(finished.status, 0);
        // Nothing is written into the file after the download, so the whole file's hash must equal
        // the stream's.
        EXPECT_EQ(testing::FileSha256(NativePath(finished.path)),
                  vesk_sim::StreamSha256(finished.stream, sim_->StreamSize()))
            << finished.stream;
    }
}

TEST_F(SongTagsDownloadTest, RandomBytesUnderAnAudioNameFinishUntouched) {
    vesk_sim::StreamFaults random;
    random.randomBytes = true;
    sim_->SetAllStreamFaults(random);
    const vesk_sim::Song& song = sim_->GetCatalogue().Songs()[0];
    for (int quality = 1; quality <= 4; ++quality) {
        const Finished finished = Download(song, quality);
        SCOPED_TRACE(finished.stream);
        EXPECT_EQ(finished.status, 0);
        std::string noise(sim_->StreamSize(), '\0');
        // The noise is regenerated from the stream name, and the file must equal it exactly:
        // random bytes are not audio of their format, so tagging leaves them as they are.
        vesk_sim::FillStreamBytes(finished.stream, 0, noise.data(), noise.size());
        EXPECT_TRUE(ReadBytes(NativePath(finished.path)) == noise);
    }
}

}  // namespace
}  // namespace corvane
