#include "resources/Record.h"

#include <cstring>

namespace record {
namespace {

unsigned char Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

}  // namespace

uint32_t DeclaredLength(Bytes bytes) { return bytes.data && bytes.size >= 4 ? Le32(bytes.data) : 0; }

Reader::Reader(Bytes bytes) : data_(bytes.data), length_(DeclaredLength(bytes)) {
  limit_ = bytes.data ? (length_ < bytes.size ? length_ : bytes.size) : 0;
  pos_ = 4;
}

bool Reader::TagIs(const char* tag) const {
  size_t n = std::strlen(tag) + 1;
  if (4 + n > limit_) return false;
  for (size_t i = 0; i < n; ++i)
    if (Lower(data_[4 + i]) != Lower(static_cast<unsigned char>(tag[i]))) return false;
  return true;
}

bool Reader::Enter(const char* tag) {
  if (!TagIs(tag)) return false;
  pos_ = 4 + std::strlen(tag) + 1;
  return true;
}

bool Reader::Fits(size_t size) const { return pos_ <= limit_ && size <= limit_ - pos_; }

bool Reader::Raw(void* out, size_t size) {
  bool fits = Fits(size);
  if (fits)
    std::memcpy(out, data_ + pos_, size);
  else
    failed_ = true;
  pos_ += size;
  return fits;
}

bool Reader::U32(uint32_t* out) {
  unsigned char b[4];
  if (!Raw(b, 4)) return false;
  *out = Le32(b);
  return true;
}

bool Reader::I32(int32_t* out) {
  uint32_t v;
  if (!U32(&v)) return false;
  *out = int32_t(v);
  return true;
}

bool Reader::F32(float* out) {
  uint32_t v;
  if (!U32(&v)) return false;
  std::memcpy(out, &v, 4);
  return true;
}

Bytes Reader::Child() {
  Bytes child;
  if (pos_ < limit_) child = {data_ + pos_, size_t(limit_ - pos_)};
  uint32_t childLength = DeclaredLength(child);
  if (childLength < 4) {
    // A record shorter than its own length word cannot be walked over.
    failed_ = true;
    childLength = 4;
  }
  pos_ += childLength;
  return child;
}

Result Reader::Finish() const {
  Result r;
  r.consumed = pos_ > UINT32_MAX ? UINT32_MAX : uint32_t(pos_);
  r.status = (failed_ || pos_ > length_ || pos_ > limit_) ? kOverrun : kLoaded;
  return r;
}

size_t Writer::Begin(const char* tag) {
  size_t start = bytes_.size();
  U32(0);
  Raw(tag, std::strlen(tag) + 1);
  return start;
}

uint32_t Writer::End(size_t start) {
  uint32_t length = uint32_t(bytes_.size() - start);
  PatchU32(start, length);
  return length;
}

void Writer::PatchU32(size_t offset, uint32_t v) {
  if (ok_ && offset + 4 <= bytes_.size()) PutLe32(bytes_.data() + offset, v);
}

void Writer::U32(uint32_t v) {
  unsigned char b[4];
  PutLe32(b, v);
  Raw(b, 4);
}

void Writer::F32(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  U32(bits);
}

bool Writer::Reserve(size_t size) {
  if (!ok_ || size > limit_ - bytes_.size()) {
    ok_ = false;
    return false;
  }
  return true;
}

void Writer::Raw(const void* data, size_t size) {
  if (!Reserve(size)) return;
  const auto* p = static_cast<const unsigned char*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
}

void Writer::Zeros(size_t size) {
  if (Reserve(size)) bytes_.resize(bytes_.size() + size, 0);
}

}  // namespace record
