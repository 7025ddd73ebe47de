// Tags come from any file in a music folder: any bytes must parse without reading outside
// them, and the texts stay within their bounds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "music/stages/TrackTag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const music::TrackTag v2 = music::ReadId3v2(data, size);
  const music::TrackTag v1 = music::ReadId3v1(data, size);
  for (const music::TrackTag* t : {&v2, &v1})
    if (t->artist.size() > 255 || t->title.size() > 255) std::abort();
  const std::string title = music::DisplayTitle(v2, std::string(reinterpret_cast<const char*>(data), size));
  if (title.size() > size + 600) std::abort();
  music::Utf8ToSingleByte(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
