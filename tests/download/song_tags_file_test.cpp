#include "download/song_file_tagging.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "download/tag_reading.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "stream_server.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

using testing::AudioPart;
using testing::ReadBytes;
using testing::ReadStoredTags;
using testing::WriteBytes;

struct Form {
    SongFormat format;
    const char* stream;  // the simulator's name for a stream of this form
    const char* file;
};
const Form kForms[] = {
    {SongFormat::kMp3, "M500file.mp3", "歌手-歌名.mp3"},
    {SongFormat::kFlac, "F000file.flac", "歌手-歌名.flac"},
    {SongFormat::kApe, "A000file.ape", "歌手-歌名.ape"},
};

std::string Served(const std::string& stream, uint64_t size) {
    std::string bytes(size, '\0');
    vesk_sim::FillServedBytes(stream, size, 0, bytes.data(), size);
    return bytes;
}

// Song tags written straight into files, as the download pipeline does once a song is whole.
class SongFileTaggingTest : public ::testing::Test {
protected:
    std::string InternalFile(const char* name) const {
        return InternalPath(folder_.Path()) + "\\" + name;
    }

    testing::TempFolder folder_;
    const SongTags tags_{"新歌", "김하늘", "こころ"};
};

TEST_F(SongFileTaggingTest, FieldsAFileHasAreKeptAndOnlyMissingOnesFilled) {
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.file);
        const std::string path = InternalFile(form.file);
        const std::string served = Served(form.stream, 300000);
        WriteBytes(NativePath(path), served);
        {
            // A tag someone wrote before: a title only, and for MP3 an ID3v2.4 tag in UTF-8.
            const std::string title = GbkToUtf8("原来的标题 Original");
            const TagLib::String text(title, TagLib::String::UTF8);
            const std::filesystem::path file = NativePath(path);
            if (form.format == SongFormat::kMp3) {
                TagLib::MPEG::File mp3(file.c_str());
                auto* frame =
                    new TagLib::ID3v2::TextIdentificationFrame("TIT2", TagLib::String::UTF8);
                frame->setText(text);
                mp3.ID3v2Tag(true)->addFrame(frame);
                ASSERT_TRUE(mp3.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone));
            } else if (form.format == SongFormat::kFlac) {
                TagLib::FLAC::File flac(file.c_str());
                flac.xiphComment(true)->addField("TITLE", text);
                ASSERT_TRUE(flac.save());
            } else {
                TagLib::APE::File ape(file.c_str());
                ape.APETag(true)->addValue("TITLE", text);
                ASSERT_TRUE(ape.save());
            }
        }
        EXPECT_EQ(TagSongFile(path, tags_), TaggingResult::kTagged);
        const testing::StoredTags stored = ReadStoredTags(NativePath(path), form.format);
        EXPECT_EQ(stored.title, GbkToUtf8("原来的标题 Original"));
        EXPECT_EQ(stored.artist, GbkToUtf8("김하늘"));
        EXPECT_EQ(stored.album, GbkToUtf8("こころ"));
        const std::string tagged = ReadBytes(NativePath(path));
        EXPECT_EQ(AudioPart(tagged, form.format), AudioPart(served, form.format));

        // Nothing is missing now: the file is not written again.
        EXPECT_EQ(TagSongFile(path, {"别的", "别人", "别处"}), TaggingResult::kUntouched);
        EXPECT_EQ(ReadBytes(NativePath(path)), tagged);
        EXPECT_FALSE(std::filesystem::exists(NativePath(TaggingCopyPath(path))));
    }
}

// Files TagLib cannot open as their format are never written: random bytes under an audio
// name, a stream cut short inside its first frame or header, one format under another's name.
TEST_F(SongFileTaggingTest, FilesThatAreNotAudioOfTheirFormatStayByteForByte) {
    std::string noise(300000, '\0');
    vesk_sim::FillStreamBytes("noise", 0, noise.data(), noise.size());
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"noise.mp3", noise},
        {"noise.flac", noise},
        {"noise.ape", noise},
        {"cut.flac", Served("F000cut.flac", 300000).substr(0, 30)},
        {"cut.ape", Served("A000cut.ape", 300000).substr(0, 40)},
        {"cut.mp3", Served("M500cut.mp3", 300000).substr(0, 3)},
        {"flac.mp3", Served("F000x.flac", 300000)},
        {"mp3.flac", Served("M500x.mp3", 300000)},
        {"mp3.ape", Served("M500x.mp3", 300000)},
        {"song.wav", Served("F000x.flac", 300000)},
        {"empty.mp3", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = InternalFile(c.name);
        WriteBytes(NativePath(path), c.bytes);
        EXPECT_EQ(TagSongFile(path, tags_), TaggingResult::kUntouched);
        EXPECT_EQ(ReadBytes(NativePath(path)), c.bytes);
    }
}

TEST_F(SongFileTaggingTest, AFailedWriteLeavesTheFileAsItWas) {
    const std::string path = InternalFile("歌手-歌名.flac");
    const std::string served = Served("F000fail.flac", 300000);
    WriteBytes(NativePath(path), served);
    // The folder the copy is made in cannot be made: a file holds its name.
    WriteBytes(folder_.Path() / ".incomplete", "in the way");
    EXPECT_EQ(TagSongFile(path, tags_), TaggingResult::kFailed);
    EXPECT_EQ(ReadBytes(NativePath(path)), served);
}

TEST(TaggingCopyPath, LiesInTheIncompleteFolderBesideTheFile) {
    EXPECT_EQ(TaggingCopyPath("D:\\歌\\a.mp3"), "D:\\歌\\.incomplete\\a.mp3.tagging");
    EXPECT_EQ(TaggingCopyPath("D:\\歌\\.incomplete\\a_mp3-1.part"),
              "D:\\歌\\.incomplete\\a_mp3-1.part.tagging");
}

// A process killed at any moment of tagging leaves under the song's name either the file it
// found or the whole tagged one, never a mix: the kills are spread over the time one tagging
// takes, from before the copy is made to after the rename.
TEST_F(SongFileTaggingTest, AKillDuringTaggingLeavesTheOldFileOrAWholeTaggedOne) {
    const std::string path = InternalFile("歌手-大文件.flac");
    const std::string served = Served("F000big.flac", 24 * 1048576 + 5);
    const std::string servedAudio = AudioPart(served, SongFormat::kFlac);

    WriteBytes(NativePath(path), served);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(TagSongFile(path, tags_), TaggingResult::kTagged);
    const auto took = std::chrono::steady_clock::now() - started;

    int killedMidway = 0;
    int tagged = 0;
    constexpr int kKills = 10;
    for (int i = 0; i < kKills; ++i) {
        WriteBytes(NativePath(path), served);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::_exit(TagSongFile(path, tags_) == TaggingResult::kTagged ? 0 : 1);
        }
        std::this_thread::sleep_for(took * i / (kKills - 1));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        killedMidway += WIFSIGNALED(status) ? 1 : 0;

        const std::string now = ReadBytes(NativePath(path));
        if (now == served) {
            continue;
        }
        ++tagged;
        EXPECT_EQ(AudioPart(now, SongFormat::kFlac), servedAudio) << "kill " << i;
        const testing::StoredTags stored = ReadStoredTags(NativePath(path), SongFormat::kFlac);
        EXPECT_EQ(stored.title, GbkToUtf8("新歌")) << "kill " << i;
        EXPECT_EQ(stored.album, GbkToUtf8("こころ")) << "kill " << i;
    }
    EXPECT_GT(killedMidway, 0);  // some kills landed while the child was tagging
    RecordProperty("killed_midway", killedMidway);
    RecordProperty("found_tagged", tagged);
}

}  // namespace
}  // namespace corvane
