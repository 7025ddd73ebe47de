#pragma once
// Artist and title of a track from its ID3 tags, for the player's title line. Tags come from
// any file a user drops in a music folder: every length and offset is checked against the
// bytes at hand, and a damaged tag yields nothing rather than an error.
#include <cstddef>
#include <cstdint>
#include <string>

namespace music {

struct TrackTag {
  // Single-byte text as the glyph atlas draws it (characters 32..255, others '?').
  std::string artist;
  std::string title;
  bool Empty() const { return artist.empty() && title.empty(); }
};

// An ID3v2 tag (versions 2.2, 2.3, 2.4) at the start of `data`: the first TPE1/TP1 and
// TIT2/TT2 frames in Latin-1, UTF-16 (with or without byte order mark) or UTF-8, with
// unsynchronisation of the whole tag (2.2, 2.3) or of single frames (2.4). Only the first
// `size` bytes are looked at; a tag cut short keeps the frames that are whole.
TrackTag ReadId3v2(const uint8_t* data, size_t size);
// The 128-byte ID3v1 tag ("TAG", title 30, artist 30, ...), fields padded with NULs or spaces.
TrackTag ReadId3v1(const uint8_t* data, size_t size);

// "Artist - Title", the one that is there, or the file's name without its folder.
std::string DisplayTitle(const TrackTag& tag, const std::string& path);

// Reads the tags of the file at `path` and returns its display title. An ID3v2.3/2.4 tag is
// walked frame by frame (large pictures are passed over unread); other ID3v2 tags are read up
// to kMaxTagBytes; the last 128 bytes give ID3v1. A file that cannot be read gives its name.
std::string TrackTitle(const std::string& path);

// How much of a tag that cannot be walked frame by frame is read.
constexpr size_t kMaxTagBytes = 1 << 20;

// UTF-8 to single-byte text (code points above 255 and broken sequences become '?'); text that
// is not UTF-8 is taken as single-byte already.
std::string Utf8ToSingleByte(const std::string& text);

}  // namespace music
