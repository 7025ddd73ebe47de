#pragma once
// Reader of the pack archive ("pack.dat"): every data file of the program is asked for by
// path; the archive answers by base name, and names it does not hold come from loose files.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "resources/PackFormat.h"

class CPack {
 public:
  enum ReadResult : int { kNotFound = 0, kFromArchive = 1, kFromLooseFile = 2 };

  CPack() = default;
  ~CPack();
  CPack(const CPack&) = delete;
  CPack& operator=(const CPack&) = delete;

  // fileName is a program path, found on disk like a loose file of Read. Finds the archive
  // signature in the first 2 MB of the file and keeps the file open. Returns the number of
  // directory entries, 0 on failure (a previous archive stays open).
  uint32_t Open(const char* fileName);

  // name: a program path such as "pack\country.bin"; the archive is searched for the part
  // after the last backslash (ignoring case, the later of two matches wins), the loose file
  // is opened with the whole path (falling back to a case-insensitive match on disk).
  // maximum 0: the whole file from `offset` is read into a new buffer with a zero byte after
  // the data, returned through *buffer (free with FreeBuffer). maximum > 0: at most that many
  // bytes go into the caller's *buffer, without a zero byte. *length receives the bytes read.
  int Read(const char* name, unsigned char** buffer, uint32_t* length, uint32_t offset, uint32_t maximum);
  static void FreeBuffer(unsigned char* buffer);

  // The whole file as a vector (no trailing zero byte). Returns the Read result.
  int ReadWhole(const char* name, std::vector<unsigned char>* data);

  bool IsOpen() const { return file_ != nullptr; }
  uint32_t EntryCount() const { return uint32_t(entries_.size()); }
  const pack::Entry& EntryAt(uint32_t index) const { return entries_[index]; }
  uint64_t SignaturePosition() const { return signaturePos_; }
  uint64_t DataPosition() const { return dataPos_; }
  uint32_t TotalLength() const { return totalLength_; }
  // Raw data of a file entry as stored (clipped at the end of the archive file).
  bool ReadEntryData(uint32_t index, std::vector<unsigned char>* data);

 private:
  // Reads up to `amount` bytes at `position` of the archive; returns the count read.
  size_t ReadAt(uint64_t position, unsigned char* out, size_t amount);
  int ReadFromArchive(uint32_t index, unsigned char** buffer, uint32_t* length, uint32_t offset, uint32_t maximum);

  std::FILE* file_ = nullptr;
  uint64_t fileSize_ = 0;
  std::vector<pack::Entry> entries_;
  uint64_t signaturePos_ = 0;
  uint64_t dataPos_ = 0;
  uint32_t totalLength_ = 0;
  uint32_t reserved1_ = 0;
  uint32_t reserved2_ = 0;
};

// The process-wide reader, opened on "pack.dat" by the scene root; null when none exists.
CPack* ProcessPack();
void SetProcessPack(CPack* pack);

// Reads a whole data file through the process-wide reader, or as a loose file when there is
// none. Returns the CPack::ReadResult.
int ReadDataFile(const char* name, std::vector<unsigned char>* data);
