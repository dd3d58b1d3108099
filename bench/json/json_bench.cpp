// Parse alone, and parse plus reading every field that the search and playlist pages read into
// song records, for JSON文档 and nlohmann::json side by side on the same generated replies.
// JSON文档 reads the reply as the program hands it over (converted to the internal code page);
// nlohmann::json reads the UTF-8 original.
#include "platform/code_page.h"
#include "reply_generator.h"
#include "web/json/json_document.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace corvane::bench {
namespace {

// Each field is kept as text, sizes included, so the two readers' results can be compared string
// by string.
struct Song {
    std::string title, mid, singer, album, sizeApe, sizeFlac, size320, size128;
};

// Both readers get the same reply: utf8 holds what the generator made, and main fills internal
// from it by Utf8ToGbk before any check or benchmark. The playlist flag picks the list path and
// fields each reader uses.
struct Reply {
    std::string name;
    bool playlist;
    std::string utf8;
    std::string internal;
};

// --- JSON文档, the way the search and playlist pages read a reply ---

std::vector<Song> ReadWithDocument(const std::string& text, bool playlist) {
    std::vector<Song> songs;
    JSON文档 document;
    // A reply that fails to parse yields no songs. SameSongs treats that as a disagreement.
    if (document.解析(text) != 0) {
        return songs;
    }
    // Paths are built as text, for example "data.song.list" + "[3]" + ".title" gives
    // "data.song.list[3].title".
    const std::string list = playlist ? "cdlist[0].songlist" : "data.song.list";
    const int count = document.取成员数(list);
    songs.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string p = list + "[" + std::to_string(i) + "]";
        auto text = [&](const char* field) { return document.取文本(p + field, 0, nullptr, true); };
        Song song;
        // The playlist shape has no size128 field read, so size128 stays empty there, in both
        // readers alike.
        if (playlist) {
            song.title = text(".songname");
            song.singer = text(".singer[0].name");
            song.album = text(".albumname");
            song.sizeApe = text(".sizeape");
            song.sizeFlac = text(".sizeflac");
            song.size320 = text(".size320");
            song.mid = text(".strMediaMid");
        } else {
            song.title = text(".title");
            song.singer = text(".singer[0].name");
            song.album = text(".album.name");
            song.sizeApe = text(".file.size_ape");
            song.sizeFlac = text(".file.size_flac");
            song.size320 = text(".file.size_320");
            song.size128 = text(".file.size_128");
            song.mid = text(".mid");
        }
        songs.push_back(std::move(song));
    }
    return songs;
}

// --- nlohmann::json, written as a caller of that library would ---

using nlohmann::json;

// A missing key or a non-object gives an empty string. A JSON string gives its text, null gives
// "null", and anything else its dump(). A number like 25000000 thus comes back as "25000000" and
// compares as text against the other reader's result.
std::string TextOf(const json& object, const char* key) {
    if (!object.is_object()) {
        return {};
    }
    const auto member = object.find(key);
    if (member == object.end()) {
        return {};
    }
    if (member->is_string()) {
        return member->get<std::string>();
    }
    return member->is_null() ? std::string("null") : member->dump();
}

// A missing member, or a value that is not an object, yields a reference to a static null value
// instead of throwing or inserting. Calls can therefore be chained down a path that may not exist.
const json& Member(const json& value, const char* key) {
    static const json missing;
    if (!value.is_object()) {
        return missing;
    }
    const auto member = value.find(key);
    return member == value.end() ? missing : *member;
}

// Indexes past the end, or into a non-array, give the same static null as Member, so
// Element(Member(item, "singer"), 0) is safe on a song without singers.
const json& Element(const json& value, size_t index) {
    static const json missing;
    return value.is_array() && index < value.size() ? value[index] : missing;
}

std::vector<Song> ReadWithNlohmann(const std::string& text, bool playlist) {
    std::vector<Song> songs;
    // Passing false for allow_exceptions makes bad input return a discarded value instead of
    // throwing.
    const json reply = json::parse(text, nullptr, false);
    if (reply.is_discarded()) {
        return songs;
    }
    // When any step of the path is missing, list is a null value: its size is 0 and the loop runs
    // no times.
    const json& list = playlist ? Member(Element(Member(reply, "cdlist"), 0), "songlist")
                                : Member(Member(Member(reply, "data"), "song"), "list");
    songs.reserve(list.size());
    for (const json& item : list) {
        Song song;
        // Both reply shapes keep the singer at singer[0].name, so it is read before the branch.
        const json& singer = Element(Member(item, "singer"), 0);
        song.singer = TextOf(singer, "name");
        if (playlist) {
            song.title = TextOf(item, "songname");
            song.album = TextOf(item, "albumname");
            song.sizeApe = TextOf(item, "sizeape");
            song.sizeFlac = TextOf(item, "sizeflac");
            song.size320 = TextOf(item, "size320");
            song.mid = TextOf(item, "strMediaMid");
        } else {
            const json& file = Member(item, "file");
            song.title = TextOf(item, "title");
            song.album = TextOf(Member(item, "album"), "name");
            song.sizeApe = TextOf(file, "size_ape");
            song.sizeFlac = TextOf(file, "size_flac");
            song.size320 = TextOf(file, "size_320");
            song.size128 = TextOf(file, "size_128");
            song.mid = TextOf(item, "mid");
        }
        songs.push_back(std::move(song));
    }
    return songs;
}

// Four benchmarks are registered per reply: parse only, and parse plus extraction, for each
// library. The lambdas hold reply by reference, so each Reply must stay at one address until the
// benchmarks have run.
void Register(const Reply& reply) {
    benchmark::RegisterBenchmark((reply.name + "/corvane/parse").c_str(),
                                 [&reply](benchmark::State& state) {
                                     for (auto _ : state) {
                                         // The document is built inside the loop, so its
                                         // construction is timed with each parse.
                                         JSON文档 document;
                                         benchmark::DoNotOptimize(document.解析(reply.internal));
                                     }
                                 })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((reply.name + "/nlohmann/parse").c_str(),
                                 [&reply](benchmark::State& state) {
                                     for (auto _ : state) {
                                         json parsed = json::parse(reply.utf8, nullptr, false);
                                         benchmark::DoNotOptimize(parsed);
                                     }
                                 })
        ->Unit(benchmark::kMillisecond);
    // The extract benchmarks include the parse as well, so extraction cost is their difference
    // from the parse benchmarks.
    benchmark::RegisterBenchmark((reply.name + "/corvane/extract").c_str(),
                                 [&reply](benchmark::State& state) {
                                     for (auto _ : state) {
                                         auto songs =
                                             ReadWithDocument(reply.internal, reply.playlist);
                                         benchmark::DoNotOptimize(songs);
                                     }
                                 })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((reply.name + "/nlohmann/extract").c_str(),
                                 [&reply](benchmark::State& state) {
                                     for (auto _ : state) {
                                         auto songs = ReadWithNlohmann(reply.utf8, reply.playlist);
                                         benchmark::DoNotOptimize(songs);
                                     }
                                 })
        ->Unit(benchmark::kMillisecond);
}

// Both readers must see the same songs, or the comparison means nothing.
bool SameSongs(const Reply& reply) {
    const std::vector<Song> ours = ReadWithDocument(reply.internal, reply.playlist);
    const std::vector<Song> theirs = ReadWithNlohmann(reply.utf8, reply.playlist);
    // An empty result counts as failure, so a wrong list path, which would make both readers
    // return nothing, cannot pass as agreement.
    if (ours.size() != theirs.size() || ours.empty()) {
        return false;
    }
    for (size_t i = 0; i < ours.size(); ++i) {
        const Song& a = ours[i];
        const Song& b = theirs[i];
        // Text fields from the UTF-8 reader are converted to the internal code page before
        // comparing. mid and the sizes are compared as they are, since the generator makes them
        // from ASCII letters and digits only.
        if (a.title != Utf8ToGbk(b.title) || a.singer != Utf8ToGbk(b.singer) ||
            a.album != Utf8ToGbk(b.album) || a.mid != b.mid || a.sizeApe != b.sizeApe ||
            a.sizeFlac != b.sizeFlac || a.size320 != b.size320 || a.size128 != b.size128) {
            fprintf(stderr, "%s: song %zu differs\n", reply.name.c_str(), i);
            return false;
        }
    }
    return true;
}

}  // namespace
}  // namespace corvane::bench

int main(int argc, char** argv) {
    using namespace corvane::bench;
    // The vector is static and filled before any Register call, so it never reallocates. The
    // references held by the registered lambdas stay valid through RunSpecifiedBenchmarks.
    static std::vector<Reply> replies;
    replies.push_back({"search-40", false, SearchReply(40), {}});
    replies.push_back({"playlist-1000", true, PlaylistReply(1000), {}});
    replies.push_back({"playlist-10000", true, PlaylistReply(10000), {}});
    for (Reply& reply : replies) {
        reply.internal = corvane::Utf8ToGbk(reply.utf8);
        // A disagreement ends the program with 1 before any benchmark runs.
        if (!SameSongs(reply)) {
            fprintf(stderr, "%s: the two readers disagree\n", reply.name.c_str());
            return 1;
        }
        fprintf(stderr, "%s: %zu bytes\n", reply.name.c_str(), reply.utf8.size());
        Register(reply);
    }
    // Initialize comes after registration, so command-line benchmark flags apply to the benchmarks
    // already registered.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
