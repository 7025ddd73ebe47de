#include "resources/PackTree.h"

#include <filesystem>
#include <fstream>

#include "resources/Pack.h"

namespace fs = std::filesystem;

namespace pack {
namespace {

bool SafeName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

}  // namespace

bool ListTree(const CPack& archive, std::vector<TreeItem>* items, std::string* error) {
  items->clear();
  uint32_t count = archive.EntryCount();
  std::vector<std::string> paths(count);
  for (uint32_t i = 0; i < count; ++i) {
    const Entry& e = archive.EntryAt(i);
    std::string name = e.Name();
    if (!SafeName(name)) {
      if (error) *error = "entry " + std::to_string(i) + " has an unusable name";
      return false;
    }
    TreeItem item;
    item.index = i;
    item.isDirectory = i == 0 || e.isDirectory != 0;
    if (i == 0) {
      item.path = name;
    } else {
      uint32_t parent = e.parent;
      if (parent >= i || (parent != 0 && archive.EntryAt(parent).isDirectory == 0)) {
        if (error) *error = "entry " + std::to_string(i) + " has no valid parent directory";
        return false;
      }
      item.path = paths[parent] + "/" + name;
    }
    if (!item.isDirectory) {
      item.size = e.sizeOrCount2;
      item.storedChecksum = e.checksum;
    }
    paths[i] = item.path;
    items->push_back(item);
  }
  return true;
}

std::vector<std::string> VerifyChecksums(CPack& archive, const std::vector<TreeItem>& items) {
  std::vector<std::string> bad;
  std::vector<unsigned char> data;
  for (const TreeItem& item : items) {
    if (item.isDirectory) continue;
    bool complete = archive.ReadEntryData(item.index, &data);
    if (!complete || Checksum(data.data(), data.size()) != item.storedChecksum) bad.push_back(item.path);
  }
  return bad;
}

bool ExtractTree(CPack& archive, const std::string& targetDir, std::vector<std::string>* damaged, std::string* error) {
  std::vector<TreeItem> items;
  if (!ListTree(archive, &items, error)) return false;
  std::vector<unsigned char> data;
  for (const TreeItem& item : items) {
    fs::path target = fs::path(targetDir) / item.path;
    std::error_code ec;
    if (item.isDirectory) {
      fs::create_directories(target, ec);
      if (ec) {
        if (error) *error = "cannot create " + target.string() + ": " + ec.message();
        return false;
      }
      continue;
    }
    bool complete = archive.ReadEntryData(item.index, &data);
    if (damaged && (!complete || Checksum(data.data(), data.size()) != item.storedChecksum))
      damaged->push_back(item.path);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    if (!out) {
      if (error) *error = "cannot write " + target.string();
      return false;
    }
  }
  return true;
}

}  // namespace pack
