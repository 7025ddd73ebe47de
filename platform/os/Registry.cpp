#include "platform/os/Registry.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/os/RegistryPath.h"

namespace os {

std::vector<std::string> SplitRegistryPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

std::string FoldCase(const std::string& s) {
  std::string out = s;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

namespace {

// Names keep the spelling they were created with; lookups ignore case.
struct MemoryKey {
  std::string name;
  std::map<std::string, MemoryKey> subKeys;
  std::map<std::string, std::pair<std::string, RegistryValue>> values;
};

// Guarded by one mutex: the music engine's threads read their preferences too.
class MemoryRegistry : public RegistryBackend {
 public:
  bool KeyExists(RootKey root, const std::string& path) override {
    std::lock_guard lock(mutex_);
    return Find(root, path) != nullptr;
  }

  bool CreateKey(RootKey root, const std::string& path) override {
    std::lock_guard lock(mutex_);
    return Create(root, path) != nullptr;
  }

  bool DeleteKey(RootKey root, const std::string& path) override {
    std::lock_guard lock(mutex_);
    auto parts = SplitRegistryPath(path);
    if (parts.empty()) return false;  // the roots themselves stay
    const std::string last = FoldCase(parts.back());
    parts.pop_back();
    MemoryKey* parent = FindParts(root, parts);
    return parent && parent->subKeys.erase(last) > 0;
  }

  bool QueryValue(RootKey root, const std::string& path, const std::string& name, RegistryValue* out) override {
    std::lock_guard lock(mutex_);
    MemoryKey* key = Find(root, path);
    if (!key) return false;
    auto it = key->values.find(FoldCase(name));
    if (it == key->values.end()) return false;
    if (out) *out = it->second.second;
    return true;
  }

  bool SetValue(RootKey root, const std::string& path, const std::string& name, const RegistryValue& value) override {
    std::lock_guard lock(mutex_);
    MemoryKey* key = Create(root, path);
    if (!key) return false;
    auto& slot = key->values[FoldCase(name)];
    if (slot.first.empty()) slot.first = name;
    slot.second = value;
    return true;
  }

  bool DeleteValue(RootKey root, const std::string& path, const std::string& name) override {
    std::lock_guard lock(mutex_);
    MemoryKey* key = Find(root, path);
    return key && key->values.erase(FoldCase(name)) > 0;
  }

  std::vector<std::string> SubKeys(RootKey root, const std::string& path) override {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    if (MemoryKey* key = Find(root, path)) {
      for (const auto& [folded, sub] : key->subKeys) names.push_back(sub.name);
    }
    return names;
  }

  std::vector<std::string> ValueNames(RootKey root, const std::string& path) override {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    if (MemoryKey* key = Find(root, path)) {
      for (const auto& [folded, v] : key->values) names.push_back(v.first);
    }
    return names;
  }

 private:
  MemoryKey& Root(RootKey root) { return root == RootKey::CurrentUser ? currentUser_ : localMachine_; }

  MemoryKey* FindParts(RootKey root, const std::vector<std::string>& parts) {
    MemoryKey* key = &Root(root);
    for (const std::string& p : parts) {
      auto it = key->subKeys.find(FoldCase(p));
      if (it == key->subKeys.end()) return nullptr;
      key = &it->second;
    }
    return key;
  }
  MemoryKey* Find(RootKey root, const std::string& path) { return FindParts(root, SplitRegistryPath(path)); }

  MemoryKey* Create(RootKey root, const std::string& path) {
    MemoryKey* key = &Root(root);
    for (const std::string& p : SplitRegistryPath(path)) {
      MemoryKey& sub = key->subKeys[FoldCase(p)];
      if (sub.name.empty()) sub.name = p;
      key = &sub;
    }
    return key;
  }

  std::mutex mutex_;
  MemoryKey currentUser_, localMachine_;
};

std::unique_ptr<RegistryBackend>& Slot() {
  // Never destroyed: code running at exit may still read a value.
  static std::unique_ptr<RegistryBackend>& backend = *new std::unique_ptr<RegistryBackend>;
  return backend;
}

}  // namespace

void SetRegistryBackend(std::unique_ptr<RegistryBackend> backend) { Slot() = std::move(backend); }

RegistryBackend& Registry() {
  if (!Slot()) Slot() = CreateMemoryRegistry();
  return *Slot();
}

std::unique_ptr<RegistryBackend> CreateMemoryRegistry() { return std::make_unique<MemoryRegistry>(); }

bool RegQueryString(RootKey root, const std::string& path, const std::string& name, std::string* out) {
  RegistryValue v;
  if (!Registry().QueryValue(root, path, name, &v) || v.type != ValueType::String) return false;
  if (out) {
    out->assign(v.data.begin(), v.data.end());
    // Stored strings may carry the terminator; the program's strings end at the first NUL.
    out->resize(std::strlen(out->c_str()));
  }
  return true;
}

bool RegSetString(RootKey root, const std::string& path, const std::string& name, const std::string& value) {
  return Registry().SetValue(root, path, name, {ValueType::String, {value.begin(), value.end()}});
}

bool RegQueryDword(RootKey root, const std::string& path, const std::string& name, uint32_t* out) {
  RegistryValue v;
  if (!Registry().QueryValue(root, path, name, &v) || v.type != ValueType::Dword || v.data.size() != 4) return false;
  if (out) *out = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<uint32_t>(v.data[3]) << 24);
  return true;
}

bool RegSetDword(RootKey root, const std::string& path, const std::string& name, uint32_t value) {
  RegistryValue v{ValueType::Dword,
                  {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                   static_cast<uint8_t>(value >> 24)}};
  return Registry().SetValue(root, path, name, v);
}

bool RegQueryBinary(RootKey root, const std::string& path, const std::string& name, std::vector<uint8_t>* out) {
  RegistryValue v;
  if (!Registry().QueryValue(root, path, name, &v) || v.type != ValueType::Binary) return false;
  if (out) *out = std::move(v.data);
  return true;
}

bool RegSetBinary(RootKey root, const std::string& path, const std::string& name, const std::vector<uint8_t>& value) {
  return Registry().SetValue(root, path, name, {ValueType::Binary, value});
}

}  // namespace os
