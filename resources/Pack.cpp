#include "resources/Pack.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/os/System.h"

namespace {

CPack* g_processPack = nullptr;

unsigned char AsciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

std::string BaseName(const char* name) {
  const char* slash = std::strrchr(name, '\\');
  return slash ? std::string(slash + 1) : std::string(name);
}

uint64_t FileSize(std::FILE* file) {
  struct stat st;
  if (fstat(fileno(file), &st) != 0 || st.st_size < 0) return 0;
  return uint64_t(st.st_size);
}

size_t ReadFileAt(std::FILE* file, uint64_t position, unsigned char* out, size_t amount) {
  if (amount == 0) return 0;
  if (fseeko(file, off_t(position), SEEK_SET) != 0) return 0;
  return std::fread(out, 1, amount, file);
}

// Buffer handling shared by the archive and loose-file paths. `available` is what the file
// can still deliver from the start position, so a size field that lies never makes the
// allocation larger than the file.
template <typename ReadFn>
void ReadInto(unsigned char** buffer, uint32_t* length, uint64_t amount, uint64_t available, uint32_t maximum,
              ReadFn read) {
  if (amount > available) amount = available;
  if (maximum == 0) {
    unsigned char* data = static_cast<unsigned char*>(std::malloc(size_t(amount) + 1));
    if (!data) {
      *length = 0;
      return;
    }
    size_t got = read(data, size_t(amount));
    data[got] = 0;
    if (*buffer) std::free(*buffer);  // an earlier duplicate's data is replaced
    *buffer = data;
    *length = uint32_t(got);
  } else {
    *length = uint32_t(*buffer ? read(*buffer, size_t(amount)) : 0);
  }
}

}  // namespace

CPack::~CPack() {
  if (file_) std::fclose(file_);
}

uint32_t CPack::Open(const char* fileName) {
  // Program paths use "\" separators and data files may differ in case from the names asked for.
  std::FILE* file = fileName ? os::OpenFile(fileName, "rb") : nullptr;
  if (!file) return 0;
  std::vector<unsigned char> window(pack::kScanWindow);
  size_t have = std::fread(window.data(), 1, window.size(), file);
  for (size_t s = 0; s + pack::kSignatureSize <= have; ++s) {
    if (!pack::SignatureAt(&window[s])) continue;
    // The header and the whole directory must lie inside what was read; a signature whose
    // directory does not fit is not taken as an archive and the scan goes on.
    if (s + pack::kHeaderSize > have) continue;
    uint32_t count = pack::LoadLe32(&window[s + 32]);
    uint64_t directoryEnd = uint64_t(s) + pack::kHeaderSize + uint64_t(count) * pack::kEntrySize;
    if (count == 0 || directoryEnd > have) continue;
    entries_.clear();
    entries_.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
      entries_.push_back(pack::DecodeEntry(&window[s + pack::kHeaderSize + size_t(i) * pack::kEntrySize]));
    totalLength_ = pack::LoadLe32(&window[s + 28]);
    reserved1_ = pack::LoadLe32(&window[s + 36]);
    reserved2_ = pack::LoadLe32(&window[s + 40]);
    signaturePos_ = s;
    dataPos_ = directoryEnd;
    if (file_) std::fclose(file_);
    file_ = file;
    fileSize_ = FileSize(file);
    return count;
  }
  std::fclose(file);
  return 0;
}

size_t CPack::ReadAt(uint64_t position, unsigned char* out, size_t amount) {
  return ReadFileAt(file_, position, out, amount);
}

int CPack::ReadFromArchive(uint32_t index, unsigned char** buffer, uint32_t* length, uint32_t offset,
                           uint32_t maximum) {
  const pack::Entry& e = entries_[index];
  uint64_t amount = e.sizeOrCount2;
  if (maximum != 0 && maximum <= amount) amount = maximum;
  uint64_t start = dataPos_ + e.offsetOrCount1 + offset;
  uint64_t available = start < fileSize_ ? fileSize_ - start : 0;
  ReadInto(buffer, length, amount, available, maximum,
           [&](unsigned char* out, size_t n) { return ReadAt(start, out, n); });
  return kFromArchive;
}

int CPack::Read(const char* name, unsigned char** buffer, uint32_t* length, uint32_t offset, uint32_t maximum) {
  if (!name || !buffer || !length) return kNotFound;
  *length = 0;
  if (maximum == 0) *buffer = nullptr;
  if (file_) {
    std::string base = BaseName(name);
    bool found = false;
    for (uint32_t i = 0; i < entries_.size(); ++i) {
      if (!SameNameIgnoringCase(base, entries_[i].Name())) continue;
      ReadFromArchive(i, buffer, length, offset, maximum);
      found = true;
    }
    if (found) return kFromArchive;
  }
  std::FILE* loose = os::OpenFile(name, "rb");
  if (!loose) return kNotFound;
  uint64_t size = FileSize(loose);
  uint64_t amount = size;
  if (maximum != 0 && maximum < size) amount = maximum;
  uint64_t available = offset < size ? size - offset : 0;
  ReadInto(buffer, length, amount, available, maximum,
           [&](unsigned char* out, size_t n) { return ReadFileAt(loose, offset, out, n); });
  std::fclose(loose);
  return kFromLooseFile;
}

void CPack::FreeBuffer(unsigned char* buffer) { std::free(buffer); }

int CPack::ReadWhole(const char* name, std::vector<unsigned char>* data) {
  unsigned char* buffer = nullptr;
  uint32_t length = 0;
  int result = Read(name, &buffer, &length, 0, 0);
  if (buffer)
    data->assign(buffer, buffer + length);
  else
    data->clear();
  FreeBuffer(buffer);
  return result;
}

bool CPack::ReadEntryData(uint32_t index, std::vector<unsigned char>* data) {
  data->clear();
  if (!file_ || index >= entries_.size()) return false;
  unsigned char* buffer = nullptr;
  uint32_t length = 0;
  ReadFromArchive(index, &buffer, &length, 0, 0);
  if (!buffer) return false;
  data->assign(buffer, buffer + length);
  FreeBuffer(buffer);
  return length == entries_[index].sizeOrCount2;
}

CPack* ProcessPack() { return g_processPack; }
void SetProcessPack(CPack* pack) { g_processPack = pack; }

int ReadDataFile(const char* name, std::vector<unsigned char>* data) {
  if (g_processPack) return g_processPack->ReadWhole(name, data);
  CPack loose;
  return loose.ReadWhole(name, data);
}
