#pragma once
// Filled in by the generated source (see tools/default-resources/).
#include <cstddef>

namespace rcdata {

struct GeneratedResource {
  const char* name;
  const unsigned char* data;
  size_t size;
};

extern const GeneratedResource kGenerated[];
extern const size_t kGeneratedCount;

}  // namespace rcdata
