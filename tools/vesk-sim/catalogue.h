#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesk_sim {

// One song of the simulated catalogue. A size of 0 means the quality is not offered.
struct Song {
    std::string mid;
    std::string title;  // UTF-8
    std::string singer;
    std::string album;
    uint64_t size128 = 0;
    uint64_t size320 = 0;
    uint64_t sizeApe = 0;
    uint64_t sizeFlac = 0;
    bool writeUnicodeEscapes = false;  // replies spell its non-ASCII letters as \uXXXX
};

struct Playlist {
    std::string tid;
    std::string name;
    std::vector<size_t> songs;  // positions in the catalogue
};

// The built-in catalogue: the same songs and playlists on every run. Songs have Chinese, Korean
// and Japanese names, titles with "?", "/", quotes and backslashes, and every mix of qualities.
class Catalogue {
public:
    Catalogue();

    [[nodiscard]] const std::vector<Song>& Songs() const { return songs_; }
    [[nodiscard]] const std::vector<Playlist>& Playlists() const { return playlists_; }
    [[nodiscard]] const Song* FindSong(std::string_view mid) const;
    [[nodiscard]] const Playlist* FindPlaylist(std::string_view tid) const;

    // The songs whose title, singer or album contains the keyword (ASCII letters without regard
    // to case); every song for an empty keyword.
    [[nodiscard]] std::vector<const Song*> Search(std::string_view keyword) const;

private:
    std::vector<Song> songs_;
    std::vector<Playlist> playlists_;
};

// The demo account that the login page accepts.
inline constexpr std::string_view kDemoAccount = "12345678";
inline constexpr std::string_view kDemoPassword = "vesk";

}  // namespace vesk_sim
