#pragma once

// The entry point of the tagging module: TagLib's work on one song file, behind a plain C
// interface so that the program can open the module when it first needs it.

inline constexpr int kTagFormatMp3 = 1;
inline constexpr int kTagFormatFlac = 2;
inline constexpr int kTagFormatApe = 3;

// Looks at the song file at utf8Path (the native path as UTF-8) read as format (kTagFormat...) for
// the fields given as UTF-8 texts (empty: not wanted). With write set, puts in every wanted field
// the file lacks and saves it, setting *saved when the save succeeded; fields it has keep their
// text. Returns how many fields were missing, or -1 when the file cannot be opened as its format or
// holds no audio.
extern "C" int CorvaneVisitSongTags(const char* utf8Path, int format, const char* title,
                                    const char* artist, const char* album, int write, int* saved);

using VisitSongTagsCall = decltype(&CorvaneVisitSongTags);
