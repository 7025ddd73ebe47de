#pragma once
// Paths, listing and extraction of an opened archive's tree (pack tool and installer).
#include <cstdint>
#include <string>
#include <vector>

class CPack;

namespace pack {

struct TreeItem {
  uint32_t index = 0;
  bool isDirectory = false;
  std::string path;  // relative, "/"-separated, starting with the root directory's name
  uint32_t size = 0;
  uint32_t storedChecksum = 0;
};

// The entries as a tree of relative paths. Fails (with a message) when a name could leave
// the tree ("", ".", "..", or containing a separator) or an entry's parent is not an earlier
// directory entry, because such an archive would write outside the target folder.
bool ListTree(const CPack& archive, std::vector<TreeItem>* items, std::string* error);

// Reads every file and compares its checksum. Returns the paths whose data is short or whose
// checksum differs.
std::vector<std::string> VerifyChecksums(CPack& archive, const std::vector<TreeItem>& items);

// Recreates the tree under `targetDir` (the root directory's name becomes its first level).
// Files whose data is damaged are still written; their paths are returned in *damaged.
bool ExtractTree(CPack& archive, const std::string& targetDir, std::vector<std::string>* damaged, std::string* error);

}  // namespace pack
