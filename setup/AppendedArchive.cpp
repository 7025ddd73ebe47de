/*
 * Locates a pack archive stored behind a program image and reads the data of its entries.
 * ProgramImageSize works out from the ELF tables where the image ends; Open searches one window of
 * the file from there, decodes the directory and keeps the descriptor with the position where the
 * data begins. ReadData depends on both, so it returns 0 until an Open has succeeded.
 */
#include "setup/AppendedArchive.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace setup {
namespace {

// Goes from the last byte down, so the bytes 34 12 give 0x1234.
uint64_t Le(const unsigned char* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

uint64_t ProgramImageSize(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  unsigned char h[64] = {};
  uint64_t end = 0;
  // 64-bit little-endian ELF only: the platforms this program is built for.
  if (pread(fd, h, sizeof h, 0) == ssize_t(sizeof h) &&
      std::memcmp(h,
                  "\x7f"
                  "ELF",
                  4) == 0 &&
      h[4] == 2 && h[5] == 1) {
    const uint64_t phoff = Le(h + 0x20, 8), shoff = Le(h + 0x28, 8);
    const uint64_t phentsize = Le(h + 0x36, 2), phnum = Le(h + 0x38, 2);
    const uint64_t shentsize = Le(h + 0x3A, 2), shnum = Le(h + 0x3C, 2);
    // The tables may lie in either order, so the furthest end counts: a section table at 1000 with
    // 10 headers of 64 bytes ends at 1640.
    end = std::max<uint64_t>({64, phoff + phentsize * phnum, shoff + shentsize * shnum});
    unsigned char e[64];
    for (uint64_t i = 0; i < phnum && phentsize >= 0x28; ++i) {
      if (pread(fd, e, 0x28, off_t(phoff + i * phentsize)) != 0x28) break;
      end = std::max(end, Le(e + 0x08, 8) + Le(e + 0x20, 8));  // p_offset + p_filesz
    }
    for (uint64_t i = 0; i < shnum && shentsize >= 0x28; ++i) {
      if (pread(fd, e, 0x28, off_t(shoff + i * shentsize)) != 0x28) break;
      // A NOBITS section such as .bss has a size but no bytes in the file; counting it could put
      // the end past the archive's start.
      if (Le(e + 0x04, 4) != 8) end = std::max(end, Le(e + 0x18, 8) + Le(e + 0x20, 8));  // not NOBITS
    }
  }
  close(fd);
  return end;
}

AppendedArchive::~AppendedArchive() {
  if (fd_ >= 0) close(fd_);
}

bool AppendedArchive::Open(const std::string& path) {
  const uint64_t start = ProgramImageSize(path);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<unsigned char> window(pack::kScanWindow);
  ssize_t got = pread(fd, window.data(), window.size(), off_t(start));
  if (got < 0) got = 0;
  window.resize(size_t(got));
  for (size_t s = 0; s + pack::kHeaderSize <= window.size(); ++s) {
    if (!pack::SignatureAt(window.data() + s)) continue;
    const uint32_t count = pack::LoadLe32(window.data() + s + 32);
    // The directory must lie in the window, as for every reader of the format.
    if (uint64_t(count) * pack::kEntrySize > window.size() - s - pack::kHeaderSize) break;
    entries_.clear();
    for (uint32_t i = 0; i < count; ++i)
      entries_.push_back(pack::DecodeEntry(window.data() + s + pack::kHeaderSize + size_t(i) * pack::kEntrySize));
    dataPos_ = start + s + pack::kHeaderSize + uint64_t(count) * pack::kEntrySize;
    // From here the destructor closes the descriptor; the failing path below closes it itself.
    fd_ = fd;
    return true;
  }
  close(fd);
  return false;
}

size_t AppendedArchive::ReadData(uint32_t index, uint64_t offset, unsigned char* out, size_t amount) const {
  if (fd_ < 0 || index >= entries_.size()) return 0;
  const pack::Entry& e = entries_[index];
  if (offset >= e.sizeOrCount2) return 0;
  // Clamps to the entry, so a read never runs into the next one: size 100, offset 90 and amount 50
  // give 10.
  amount = size_t(std::min<uint64_t>(amount, e.sizeOrCount2 - offset));
  const ssize_t got = pread(fd_, out, amount, off_t(dataPos_ + e.offsetOrCount1 + offset));
  return got > 0 ? size_t(got) : 0;
}

}  // namespace setup
