#pragma once
// Framing of the tagged state records every persistent class saves:
//   [u32 total length][tag "save<class>" NUL][payload: fields and/or nested records]
// Writers never write past their buffer; readers never read past the record or the bytes
// they were given, whatever the length words claim.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/ByteOrder.h"

namespace record {

enum Status : int { kLoaded = 0, kTagMismatch = -1, kOverrun = -2 };

struct Result {
  uint32_t consumed = 0;
  int status = kLoaded;
};

// Bytes from the start of a record to the end of what is held in memory.
struct Bytes {
  const unsigned char* data = nullptr;
  size_t size = 0;
};

// The declared length at the start of a record (0 when fewer than 4 bytes are present).
uint32_t DeclaredLength(Bytes bytes);

class Reader {
 public:
  explicit Reader(Bytes bytes);

  uint32_t Length() const { return length_; }
  // Tag comparison ignoring case, including the terminating zero.
  bool TagIs(const char* tag) const;
  // Checks the tag and moves past it. On false, Mismatch() is the result to return.
  bool Enter(const char* tag);
  Result Mismatch() const { return {length_, kTagMismatch}; }

  // Each read that does not fit inside the record leaves *out unchanged and returns false;
  // the position advances all the same, so Finish() reports the overrun as -2.
  bool U32(uint32_t* out);
  bool I32(int32_t* out);
  bool F32(float* out);
  bool Raw(void* out, size_t size);
  void Skip(size_t size) { pos_ += size; }
  // Bytes between the position and the end of the record or of the bytes present: what a
  // count must be checked against before anything is allocated or looped over for it.
  size_t Remaining() const { return pos_ < limit_ ? size_t(limit_ - pos_) : 0; }

  // The nested record at the position; the position moves on by its declared length.
  Bytes Child();
  uint64_t Position() const { return pos_; }
  // consumed = bytes walked over; -2 when that exceeds the declared length or the bytes
  // present, or a read failed.
  Result Finish() const;

 private:
  bool Fits(size_t size) const;

  const unsigned char* data_;
  size_t limit_;  // min(declared length, bytes present)
  uint32_t length_;
  uint64_t pos_ = 0;
  bool failed_ = false;
};

// Writes records into a buffer of its own that grows as they need, up to `limit` bytes (the
// size a file format allows); past that nothing more is written and Ok() turns false.
class Writer {
 public:
  static constexpr size_t kNoLimit = SIZE_MAX;
  explicit Writer(size_t limit = kNoLimit) : limit_(limit) {}

  // Starts a record (length placeholder and tag); returns its start offset for End().
  size_t Begin(const char* tag);
  // Writes the record's length word; returns the length.
  uint32_t End(size_t start);

  void U32(uint32_t v);
  void I32(int32_t v) { U32(uint32_t(v)); }
  void F32(float v);
  void Raw(const void* data, size_t size);
  void Zeros(size_t size);
  // Overwrites a word written earlier (a length or a count known only at the end).
  void PatchU32(size_t offset, uint32_t v);

  // False once anything did not fit; the buffer then holds no usable state.
  bool Ok() const { return ok_; }
  size_t Size() const { return bytes_.size(); }
  const unsigned char* Data() const { return bytes_.data(); }
  std::vector<unsigned char> Take() { return std::move(bytes_); }

 private:
  bool Reserve(size_t size);

  std::vector<unsigned char> bytes_;
  size_t limit_;
  bool ok_ = true;
};

using base::Le32;
using base::PutLe32;

}  // namespace record
