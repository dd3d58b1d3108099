/*
 * Builds a fixed catalogue of 1280 songs and five playlists from song indexes, and answers lookups
 * and keyword searches over it. MakeSong derives each song from its index alone, so every run
 * gives the same mids, titles and sizes. Playlists store positions into the song vector, not
 * copies. FindSong, FindPlaylist and Search scan the vectors linearly and return pointers into
 * them, which stay valid while the catalogue lives because only the constructor fills them.
 */
#include "catalogue.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace vesk_sim {
namespace {

// Every index below this is built. The largest, 1279, fits in the four base-62 digits at the end
// of a mid (62^4 is 14776336), so that tail keeps mids distinct.
constexpr size_t kSongCount = 1280;

constexpr std::array<std::string_view, 16> kChineseFirst = {
    "星河", "夜雨", "晚风", "春日", "长街", "旧梦", "海岸", "月光",
    "雪落", "山城", "故乡", "远方", "灯火", "流年", "青春", "中国"};
constexpr std::array<std::string_view, 12> kChineseSecond = {
    "旅人", "来信", "之歌", "漫步", "告白", "回声", "序曲", "花开", "小调", "以后", "笔记", "时光"};
constexpr std::array<std::string_view, 8> kKoreanTitles = {"바람의 노래", "별빛 아래", "첫눈",
                                                           "우리의 여름", "밤하늘",    "너에게",
                                                           "봄날의 꿈",   "푸른 바다"};
constexpr std::array<std::string_view, 8> kJapaneseTitles = {
    "夜明けのうた", "さくら通り", "星空ドライブ", "雨のち晴れ",
    "きみの声",     "ひだまり",   "カモメの唄",   "ゆめの続き"};
constexpr std::array<std::string_view, 10> kSpecialTitles = {
    "你在哪里?", "Why?/为什么", "他说\"你好\"", "左/右",        "What's up?",
    "A/B 测试?", "Back\\slash", "路/Road",      "<b>&amp;</b>", "AC/DC?"};
constexpr std::array<std::string_view, 6> kChineseSingers = {"林小雨", "周晴川", "陈北岸",
                                                             "许南风", "赵一鸣", "王若溪"};
constexpr std::array<std::string_view, 3> kKoreanSingers = {"김하늘", "이서연", "박지훈"};
constexpr std::array<std::string_view, 3> kJapaneseSingers = {"佐藤みなみ", "高橋ゆい", "山田そら"};
constexpr std::array<std::string_view, 7> kAlbums = {
    "第一张专辑", "夜航", "城市/乡村", "こころ", "여름날", "Live 2020", "《未命名》"};

// Scrambles the index with shifts, xors and multiplications so that neighbouring indexes give
// unrelated hashes, while the same input always gives the same output.
uint64_t Mix(uint64_t value) {
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

// Writes value as exactly digits characters, filling from the right. Short values are padded with
// '0' and higher digits that do not fit are dropped. For example, value 63 with 4 digits gives
// "0011".
std::string Base62(uint64_t value, size_t digits) {
    static constexpr std::string_view kDigits =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string text(digits, '0');
    for (size_t i = digits; i-- > 0;) {
        text[i] = kDigits[value % 62];
        value /= 62;
    }
    return text;
}

// index % 4 picks the language family and variant = index / 4 picks the entry within it. Index 5
// gives case 1 and variant 1, so the title is "별빛 아래" and the singer "이서연". Index 0 gives "星河" +
// "旅人" by 林小雨.
Song MakeSong(size_t index) {
    const uint64_t hash = Mix(index);
    Song song;
    // The mid is "00", eight hash digits and four index digits: 14 characters in all.
    song.mid = "00" + Base62(hash, 8) + Base62(index, 4);
    const size_t variant = index / 4;
    switch (index % 4) {
        case 0:
            song.title = std::string(kChineseFirst[variant % kChineseFirst.size()]) +
                         std::string(kChineseSecond[(variant / 3) % kChineseSecond.size()]);
            song.singer = kChineseSingers[variant % kChineseSingers.size()];
            break;
        case 1:
            song.title = kKoreanTitles[variant % kKoreanTitles.size()];
            song.singer = kKoreanSingers[variant % kKoreanSingers.size()];
            break;
        case 2:
            song.title = kJapaneseTitles[variant % kJapaneseTitles.size()];
            song.singer = kJapaneseSingers[variant % kJapaneseSingers.size()];
            break;
        default:
            song.title = kSpecialTitles[variant % kSpecialTitles.size()];
            song.singer =
                variant % 5 == 0 ? "AC/DC乐队?" : std::string(kChineseSingers[variant % 6]);
            break;
    }
    // Titles repeat once variant passes the list sizes, so from variant 8 a number is added. Index
    // 40 has variant 10 and gets " (1)".
    if (variant >= 8) {
        song.title += " (" + std::to_string(variant / 8) + ")";
    }
    // Albums change every seven songs, independently of the four-song language cycle.
    song.album = kAlbums[(index / 7) % kAlbums.size()];
    // Every mix of the four qualities comes round once in each run of sixteen songs.
    const size_t qualities = 15 - (index + index / 16) % 16;
    // Song length is 150 to 299 seconds, taken from the hash.
    const uint64_t seconds = 150 + hash % 150;
    // Each size is seconds times a byte rate plus a small hash-based remainder, so songs of equal
    // length still differ. 16000 bytes a second is 128 kbit/s and 40000 is 320 kbit/s. A cleared
    // bit in qualities leaves the size at 0. For example, index 0 gives qualities 15 and all four
    // sizes; index 15 gives 0 and none; index 16 gives (16+1)%16 = 1, so qualities 14.
    song.size128 = (qualities & 1) != 0 ? seconds * 16000 + hash % 997 : 0;
    song.size320 = (qualities & 2) != 0 ? seconds * 40000 + hash % 991 : 0;
    song.sizeApe = (qualities & 4) != 0 ? seconds * 110000 + hash % 983 : 0;
    song.sizeFlac = (qualities & 8) != 0 ? seconds * 100000 + hash % 977 : 0;
    song.writeUnicodeEscapes = index % 5 == 0;
    return song;
}

// Folds each byte on its own through std::tolower. The cast to unsigned char keeps UTF-8 bytes
// from reaching tolower as negative values; multi-byte letters are compared as written.
std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace

// songs_ is filled before any playlist because addPlaylist stores only positions. pick(i) %
// kSongCount keeps every position in range whatever the formula yields.
Catalogue::Catalogue() {
    songs_.reserve(kSongCount);
    for (size_t i = 0; i < kSongCount; ++i) {
        songs_.push_back(MakeSong(i));
    }
    auto addPlaylist = [&](std::string tid, std::string name, auto pick, size_t count) {
        Playlist playlist{std::move(tid), std::move(name), {}};
        for (size_t i = 0; i < count; ++i) {
            playlist.songs.push_back(pick(i) % kSongCount);
        }
        playlists_.push_back(std::move(playlist));
    };
    // The first 1100 songs, in catalogue order.
    addPlaylist(
        "7000001", "我的最爱", [](size_t i) { return i; }, 1100);
    // Positions 3, 10, 17, … up to 255.
    addPlaylist(
        "7000002", "深夜/Night?", [](size_t i) { return i * 7 + 3; }, 37);
    // Positions with index % 4 == 1, which are the Korean songs only; the next playlist takes the
    // Japanese ones the same way.
    addPlaylist(
        "7000003", "한국 노래 모음", [](size_t i) { return i * 4 + 1; }, 24);
    addPlaylist(
        "7000004", "日本の歌", [](size_t i) { return i * 4 + 2; }, 16);
    // A count of 0 makes an empty playlist; pick is never called.
    addPlaylist(
        "7000005", "空歌单", [](size_t i) { return i; }, 0);
}

// Returns the first song with this mid, or nullptr.
const Song* Catalogue::FindSong(std::string_view mid) const {
    for (const Song& song : songs_) {
        if (song.mid == mid) {
            return &song;
        }
    }
    return nullptr;
}

const Playlist* Catalogue::FindPlaylist(std::string_view tid) const {
    for (const Playlist& playlist : playlists_) {
        if (playlist.tid == tid) {
            return &playlist;
        }
    }
    return nullptr;
}

// With an empty keyword, find("") returns 0, so every song matches. Results keep catalogue order,
// and each field is lowered again on every search.
std::vector<const Song*> Catalogue::Search(std::string_view keyword) const {
    const std::string wanted = Lower(keyword);
    std::vector<const Song*> found;
    for (const Song& song : songs_) {
        if (Lower(song.title).find(wanted) != std::string::npos ||
            Lower(song.singer).find(wanted) != std::string::npos ||
            Lower(song.album).find(wanted) != std::string::npos) {
            found.push_back(&song);
        }
    }
    return found;
}

}  // namespace vesk_sim
