// Tags come from any file in a music folder: any bytes must parse without reading outside
// them, the texts stay within their bounds, and a file with those bytes gives a title (the
// file reader walks frames by their sizes, so it is fed the same bytes from disk).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "music/stages/TrackTag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const music::TrackTag v2 = music::ReadId3v2(data, size);
  const music::TrackTag v1 = music::ReadId3v1(data, size);
  for (const music::TrackTag* t : {&v2, &v1})
    if (t->artist.size() > 255 || t->title.size() > 255) std::abort();
  music::Utf8ToSingleByte(std::string(reinterpret_cast<const char*>(data), size));

  static const std::string path = "/tmp/track-tag-fuzz-" + std::to_string(::getpid()) + ".mp3";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  const std::string title = music::TrackTitle(path);
  if (title.empty() || title.size() > 255 * 2 + 3) std::abort();
  return 0;
}
