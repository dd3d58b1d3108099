/*
 * Builds large JSON texts shaped like the search and playlist replies, for the JSON benchmarks to
 * parse and read. SearchReply and PlaylistReply wrap a list of song objects in a fixed envelope.
 * Each song takes its ids, sizes and text from the single Sequence passed down, so the values
 * depend on the order of the draws. Songs carry many more fields than the readers take, some with
 * keys close to the ones read, so a reader must follow the exact paths. The texts include escaped
 * quotes and slashes.
 */
#include "reply_generator.h"

#include <cstdint>
#include <string>

namespace corvane::bench {
namespace {

// A small deterministic generator, so every run measures the same bytes.
class Sequence {
public:
    explicit Sequence(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        // The state wraps modulo 2^64 as unsigned arithmetic does. Shifting right by 33 keeps the
        // top 31 bits, so Next is always below 2^31.
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return state_ >> 33;
    }
    // limit must not be zero. A plain modulo slightly favours small results when limit does not
    // divide 2^31.
    uint64_t Below(uint64_t limit) { return Next() % limit; }

private:
    uint64_t state_;
};

// Common CJK characters in UTF-8, with a few Latin words mixed in as real titles have.
std::string Words(Sequence& random, int characters) {
    // characters counts pieces, not bytes or letters: a draw may add a multi-byte CJK character, a
    // whole word like "Remix", or the two bytes backslash and quote. The latter is an escaped
    // quote once inside a JSON string.
    static const char* pieces[] = {
        "爱", "你", "的", "我", "心", "夜", "光",   "风", "雨",   "海", "梦", "天",    "空",   "时",
        "间", "乗", "歌", "花", "月", "星", "Love", " ",  "Live", "(",  ")",  "Remix", "\\\"", "é"};
    std::string text;
    for (int i = 0; i < characters; ++i) {
        // The piece count comes from sizeof, so pieces can be added here without changing anything
        // else.
        text += pieces[random.Below(sizeof(pieces) / sizeof(pieces[0]))];
    }
    return text;
}

std::string Mid(Sequence& random) {
    // The array's sizeof counts the closing NUL, so the 62 letters are drawn with a literal 62
    // rather than sizeof.
    static const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // Every id is "00" followed by 12 drawn letters, 14 characters in all.
    std::string mid = "00";
    for (int i = 0; i < 12; ++i) {
        mid.push_back(alphabet[random.Below(62)]);
    }
    return mid;
}

std::string Size(Sequence& random, uint64_t base) {
    // One draw in four gives "0". Otherwise the result lies in [base, 2*base): with base 26000000
    // it falls between 26000000 and 51999999.
    return random.Below(4) == 0 ? "0" : std::to_string(base + random.Below(base));
}

// No escaping is added. Words only emits a backslash as part of the escaped quote, so the quoted
// text stays valid JSON.
std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string SearchSong(Sequence& random, int index) {
    const std::string singerMid = Mid(random);
    std::string song = "{";
    song += "\"action\":{\"alert\":" + std::to_string(random.Below(30)) +
            ",\"icons\":" + std::to_string(random.Below(9000000)) +
            ",\"msg\":0,\"switch\":" + std::to_string(random.Below(20000000)) + "},";
    song += "\"album\":{\"id\":" + std::to_string(random.Below(9000000)) +
            ",\"mid\":" + Quoted(Mid(random)) + ",\"name\":" + Quoted(Words(random, 6)) +
            ",\"subtitle\":\"\",\"time_public\":\"2019-0" + std::to_string(1 + random.Below(9)) +
            "-1" + std::to_string(random.Below(10)) + "\",\"title\":" + Quoted(Words(random, 6)) +
            "},";
    song += "\"bpm\":" + std::to_string(60 + random.Below(120)) + ",\"content\":\"\",";
    // size_128mp3 and size_320mp3 sit beside size_128 and size_320, which the search reader takes,
    // so a reader matching key prefixes would pick the wrong field.
    song += "\"file\":{\"media_mid\":" + Quoted(Mid(random)) +
            ",\"size_128mp3\":" + Size(random, 3000000) +
            ",\"size_192aac\":" + Size(random, 4000000) +
            ",\"size_320mp3\":" + Size(random, 8000000) +
            ",\"size_ape\":" + Size(random, 25000000) + ",\"size_flac\":" + Size(random, 26000000) +
            ",\"size_128\":" + Size(random, 3000000) + ",\"size_320\":" + Size(random, 8000000) +
            ",\"size_try\":0,\"try_begin\":" + std::to_string(random.Below(90000)) +
            ",\"try_end\":" + std::to_string(random.Below(90000)) + "},";
    // The id takes no draw and is distinct for each index.
    song += "\"fnote\":4009,\"genre\":" + std::to_string(random.Below(40)) +
            ",\"id\":" + std::to_string(100000000 + index * 7919) +
            ",\"index_album\":" + std::to_string(1 + random.Below(12)) +
            ",\"index_cd\":0,\"interval\":" + std::to_string(120 + random.Below(240)) +
            ",\"isonly\":" + std::to_string(random.Below(2)) +
            ",\"ksong\":{\"id\":" + std::to_string(random.Below(9000000)) +
            ",\"mid\":" + Quoted(Mid(random)) + "},";
    // The song carries both "name" and, later, "title"; the reader must take title.
    song += "\"label\":\"4611686018427387904\",\"language\":" + std::to_string(random.Below(9)) +
            ",\"lyric\":\"\",\"mid\":" + Quoted(Mid(random)) +
            ",\"mv\":{\"id\":0,\"name\":\"\",\"title\":\"\",\"vid\":\"\"},\"name\":" +
            Quoted(Words(random, 5)) + ",\"new_status\":2,\"ov\":0,";
    song += "\"pay\":{\"pay_down\":" + std::to_string(random.Below(2)) +
            ",\"pay_month\":" + std::to_string(random.Below(2)) +
            ",\"pay_play\":0,\"pay_status\":0,\"price_album\":0,\"price_track\":200,"
            "\"time_free\":0},";
    song += "\"singer\":[{\"id\":" + std::to_string(random.Below(9000000)) +
            ",\"mid\":" + Quoted(singerMid) + ",\"name\":" + Quoted(Words(random, 3)) +
            ",\"title\":" + Quoted(Words(random, 3)) + ",\"type\":0,\"uin\":0}";
    // About one song in three gets a second singer. Readers take only the first.
    if (random.Below(3) == 0) {
        song += ",{\"id\":" + std::to_string(random.Below(9000000)) +
                ",\"mid\":" + Quoted(Mid(random)) + ",\"name\":" + Quoted(Words(random, 2)) +
                ",\"title\":" + Quoted(Words(random, 2)) + ",\"type\":0,\"uin\":0}";
    }
    // The url escapes its slashes as "\/", which JSON decodes to "/". title_hilight follows title
    // with a different draw.
    song += "],\"status\":0,\"subtitle\":\"\",\"tid\":0,\"time_public\":\"2019-05-20\",\"title\":" +
            Quoted(Words(random, 5)) + ",\"title_hilight\":" + Quoted(Words(random, 5)) +
            ",\"type\":0,\"url\":\"http:\\/\\/stream.vesk.example\\/" + std::to_string(index) +
            ".m4a\",\"version\":0,\"volume\":{\"gain\":-" + std::to_string(random.Below(9)) +
            ".5,\"lra\":" + std::to_string(random.Below(20)) + ".1,\"peak\":0.9}}";
    return song;
}

std::string PlaylistSong(Sequence& random, int index) {
    std::string song = "{";
    song += "\"albumdesc\":\"\",\"albumid\":" + std::to_string(random.Below(9000000)) +
            ",\"albummid\":" + Quoted(Mid(random)) + ",\"albumname\":" + Quoted(Words(random, 6)) +
            ",\"alertid\":" + std::to_string(random.Below(30)) +
            ",\"belongCD\":" + std::to_string(random.Below(12)) +
            ",\"cdIdx\":0,\"interval\":" + std::to_string(120 + random.Below(240)) +
            ",\"isonly\":" + std::to_string(random.Below(2)) +
            ",\"label\":\"4611686018427387904\",\"msgid\":" + std::to_string(random.Below(20)) +
            ",";
    song += "\"pay\":{\"payalbum\":0,\"payalbumprice\":0,\"paydownload\":" +
            std::to_string(random.Below(2)) +
            ",\"payinfo\":1,\"payplay\":0,\"paytrackmouth\":" + std::to_string(random.Below(2)) +
            ",\"paytrackprice\":200,\"timefree\":0},";
    song += "\"preview\":{\"trybegin\":" + std::to_string(random.Below(90000)) +
            ",\"tryend\":" + std::to_string(random.Below(90000)) + ",\"trysize\":0},";
    song += "\"rate\":" + std::to_string(random.Below(30)) + ",";
    song += "\"singer\":[{\"id\":" + std::to_string(random.Below(9000000)) +
            ",\"mid\":" + Quoted(Mid(random)) + ",\"name\":" + Quoted(Words(random, 3)) + "}";
    if (random.Below(3) == 0) {
        song += ",{\"id\":" + std::to_string(random.Below(9000000)) +
                ",\"mid\":" + Quoted(Mid(random)) + ",\"name\":" + Quoted(Words(random, 2)) + "}";
    }
    // size128 is written but not read on the playlist path, while size320, sizeape and sizeflac
    // are.
    song += "],\"size128\":" + Size(random, 3000000) + ",\"size320\":" + Size(random, 8000000) +
            ",\"size5_1\":0,\"sizeape\":" + Size(random, 25000000) +
            ",\"sizeflac\":" + Size(random, 26000000) + ",\"sizeogg\":" + Size(random, 5000000) +
            ",\"songid\":" + std::to_string(100000000 + index * 7919) +
            ",\"songmid\":" + Quoted(Mid(random)) + ",\"songname\":" + Quoted(Words(random, 5)) +
            ",\"songorig\":" + Quoted(Words(random, 5)) +
            ",\"songtype\":0,\"strMediaMid\":" + Quoted(Mid(random)) +
            ",\"stream\":" + std::to_string(1 + random.Below(12)) +
            ",\"switch\":" + std::to_string(random.Below(20000000)) + ",\"type\":0,\"vid\":\"\"}";
    return song;
}

}  // namespace

std::string SearchReply(int songs) {
    // A fixed seed makes every call produce the same reply for the same song count.
    Sequence random(40);
    std::string reply =
        "{\"code\":0,\"data\":{\"keyword\":\"爱\",\"priority\":0,\"qc\":[],\"semantic\":"
        "{\"curnum\":0,\"curpage\":1,\"list\":[],\"totalnum\":0},\"song\":{\"curnum\":" +
        std::to_string(songs) + ",\"curpage\":1,\"list\":[";
    for (int i = 0; i < songs; ++i) {
        // A comma goes before every element but the first.
        reply += (i > 0 ? "," : "") + SearchSong(random, i);
    }
    // totalnum stays 600 whatever the song count; the readers never read it.
    reply +=
        "],\"totalnum\":600},\"tab\":0,\"taglist\":[],\"totaltime\":0,\"zhida\":"
        "{\"chinesesinger\":0,\"type\":0}},\"message\":\"\",\"notice\":\"\",\"subcode\":0,"
        "\"time\":1577836800,\"tips\":\"\"}";
    return reply;
}

std::string PlaylistReply(int songs) {
    // Seeding with the count gives playlist-1000 and playlist-10000 different song content, not
    // one as a prefix of the other.
    Sequence random(static_cast<uint64_t>(songs));
    // The songs land at cdlist[0].songlist, the path both readers use for playlists. songnum,
    // total_song_num and cur_song_num all carry the count.
    std::string reply =
        "{\"code\":0,\"subcode\":0,\"accessed_plaza_cache\":1,\"accessed_favbase\":0,\"login\":"
        "\"\",\"cdnum\":1,\"cdlist\":[{\"disstid\":\"7039282813\",\"dir_show\":1,\"owndir\":0,"
        "\"dirid\":3,\"coveradurl\":\"\",\"dissid\":1,\"login\":\"\",\"uin\":\"\",\"encrypt_uin\":"
        "\"oKnk7K\",\"dissname\":\"我喜欢\",\"logo\":\"http:\\/\\/img.vesk.example\\/1.jpg\","
        "\"pic_mid\":\"\",\"album_pic_mid\":\"\",\"pic_dpi\":0,\"isAd\":0,\"desc\":\"\","
        "\"ctime\":1500000000,\"mtime\":1577836800,\"headurl\":\"\",\"ifpicurl\":\"\",\"nick\":"
        "\"听歌的人\",\"nickname\":\"听歌的人\",\"type\":0,\"singerid\":0,\"singermid\":\"\","
        "\"isvip\":0,\"isdj\":0,\"tags\":[],\"songnum\":" +
        std::to_string(songs) +
        ",\"songids\":\"\",\"songtypes\":\"\",\"disstype\":0,\"dir_pic_url2\":"
        "\"\",\"song_update_time\":0,\"song_update_num\":0,\"total_song_num\":" +
        std::to_string(songs) + ",\"song_begin\":0,\"cur_song_num\":" + std::to_string(songs) +
        ",\"songlist\":[";
    for (int i = 0; i < songs; ++i) {
        reply += (i > 0 ? "," : "") + PlaylistSong(random, i);
    }
    reply +=
        "],\"visitnum\":0,\"cmtnum\":0,\"buynum\":0,\"scoreavage\":\"0.0\",\"scoreusercount\""
        ":0}],\"realcdnum\":1}";
    return reply;
}

}  // namespace corvane::bench
