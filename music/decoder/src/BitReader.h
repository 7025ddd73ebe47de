// MSB-first bit reader over a zero-padded buffer. Reads past the end yield zeros, so a
// damaged length field can make the decoder read silence but never outside the buffer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace veldaris::mpeg::detail {

class BitReader {
 public:
  // capacity: bytes that may be loaded (the data plus its zero padding), at least 8.
  BitReader(const uint8_t* data, size_t capacity, size_t startBit = 0)
      : data_(data), capacityBits_(capacity > 8 ? (capacity - 8) * 8 : 0), pos_(startBit) {}

  uint32_t Peek(int n) const {
    if (n == 0) return 0;
    if (pos_ >= capacityBits_) return 0;
    const uint8_t* p = data_ + (pos_ >> 3);
    const uint64_t w = (uint64_t(p[0]) << 56) | (uint64_t(p[1]) << 48) | (uint64_t(p[2]) << 40) |
                       (uint64_t(p[3]) << 32) | (uint64_t(p[4]) << 24) | (uint64_t(p[5]) << 16) |
                       (uint64_t(p[6]) << 8) | uint64_t(p[7]);
    return static_cast<uint32_t>((w << (pos_ & 7)) >> (64 - n));
  }
  void Skip(int n) { pos_ += static_cast<size_t>(n); }
  uint32_t Get(int n) {
    const uint32_t v = Peek(n);
    pos_ += static_cast<size_t>(n);
    return v;
  }
  size_t Position() const { return pos_; }
  void SetPosition(size_t bit) { pos_ = bit; }

 private:
  const uint8_t* data_;
  size_t capacityBits_;
  size_t pos_;
};

// Faster reader for the Huffman data: a 64-bit cache refilled 32 bits at a time. The caller
// refills before each group of reads; after Refill() at least 33 bits are cached. Beyond
// `capacity - 4` it loads zeros, so a damaged length never reads outside the buffer.
class CachedBitReader {
 public:
  CachedBitReader(const uint8_t* data, size_t capacity, size_t startBit)
      : data_(data), limit_(capacity >= 4 ? data + capacity - 4 : data), next_(data + (startBit >> 3)) {
    Refill();
    Skip(static_cast<int>(startBit & 7));
  }
  void Refill() {
    if (avail_ > 32) return;
    uint32_t w = 0;
    if (next_ <= limit_)
      w = (uint32_t(next_[0]) << 24) | (uint32_t(next_[1]) << 16) | (uint32_t(next_[2]) << 8) | next_[3];
    cache_ |= uint64_t(w) << (32 - avail_);
    next_ += 4;
    avail_ += 32;
  }
  uint32_t Peek(int n) const { return static_cast<uint32_t>(cache_ >> (64 - n)); }  // 1 <= n <= 32
  void Skip(int n) {
    cache_ <<= n;
    avail_ -= n;
  }
  uint32_t Get(int n) {
    const uint32_t v = Peek(n);
    Skip(n);
    return v;
  }
  uint32_t Bit() { return Get(1); }
  size_t Position() const { return static_cast<size_t>(next_ - data_) * 8 - static_cast<size_t>(avail_); }

 private:
  const uint8_t* data_;
  const uint8_t* limit_;
  const uint8_t* next_;
  uint64_t cache_ = 0;
  int avail_ = 0;
};

}  // namespace veldaris::mpeg::detail
