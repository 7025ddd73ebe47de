#include "DefaultResources.h"

#include <map>

#include "DefaultResourcesTable.h"

namespace rcdata {
namespace {

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
  return s;
}

std::map<std::string, std::optional<std::vector<unsigned char>>>& Overrides() {
  static auto& overrides = *new std::map<std::string, std::optional<std::vector<unsigned char>>>;
  return overrides;
}

}  // namespace

bool Find(const char* name, Resource* out) {
  if (!name) return false;
  std::string key = Lower(name);
  auto it = Overrides().find(key);
  if (it != Overrides().end()) {
    if (!it->second) return false;
    *out = {it->second->data(), it->second->size()};
    return true;
  }
  for (size_t i = 0; i < kGeneratedCount; ++i) {
    if (Lower(kGenerated[i].name) != key) continue;
    *out = {kGenerated[i].data, kGenerated[i].size};
    return true;
  }
  return false;
}

void OverrideForTesting(const std::string& name, std::optional<std::vector<unsigned char>> bytes) {
  Overrides()[Lower(name)] = std::move(bytes);
}

void ClearOverrides() { Overrides().clear(); }

}  // namespace rcdata
