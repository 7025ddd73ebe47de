#pragma once
// The pack archive carried behind the installer's own program image: found by its signature
// in the 2 MB that follow the image (the image itself holds the signature as a constant, so
// the search starts where the image ends), read with positioned reads.
#include <cstdint>
#include <string>
#include <vector>

#include "resources/PackFormat.h"

namespace setup {

// Where the program image of an ELF file ends (the furthest header, section or segment); 0
// for other files, so a bare archive or data with an archive behind it is searched from 0.
uint64_t ProgramImageSize(const std::string& path);

class AppendedArchive {
 public:
  AppendedArchive() = default;
  ~AppendedArchive();
  AppendedArchive(const AppendedArchive&) = delete;
  AppendedArchive& operator=(const AppendedArchive&) = delete;

  // Finds the archive; false when the file cannot be read or holds no signature.
  bool Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  uint32_t EntryCount() const { return uint32_t(entries_.size()); }
  const pack::Entry& EntryAt(uint32_t index) const { return entries_[index]; }
  // Reads up to `amount` bytes of a file entry's data starting `offset` bytes into it.
  size_t ReadData(uint32_t index, uint64_t offset, unsigned char* out, size_t amount) const;

 private:
  int fd_ = -1;
  std::vector<pack::Entry> entries_;
  uint64_t dataPos_ = 0;
};

}  // namespace setup
