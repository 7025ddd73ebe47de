// Stored string lists come from the settings file: any bytes must load safely, and what loads
// must save and load again to the same entries.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "music/StringList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  music::StringList list;
  size_t consumed = 0;
  if (!list.Load(data, size, &consumed)) return 0;
  if (consumed > size) std::abort();
  const auto saved = list.Save();
  music::StringList again;
  if (!again.Load(saved.data(), saved.size(), &consumed) || again.Count() != list.Count()) std::abort();
  for (int i = 0; i < list.Count(); ++i)
    if (std::strcmp(list.At(i), again.At(i)) != 0) std::abort();
  if (list.Count() > 0) {
    list.MoveUp({list.Count() - 1});
    list.RemoveSelected({0});
    list.Add("x");
  }
  return 0;
}
