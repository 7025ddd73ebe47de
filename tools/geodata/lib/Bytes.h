// Little-endian byte buffers and whole-file helpers shared by the data tools.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace geodata {

class ByteWriter {
 public:
  void u8(uint8_t v) { data_.push_back(v); }
  void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
  void u16(uint16_t v) {
    data_.push_back(static_cast<uint8_t>(v));
    data_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void u32(uint32_t v) {
    for (int k = 0; k < 4; ++k) data_.push_back(static_cast<uint8_t>(v >> (8 * k)));
  }
  void f32(float v);
  // Zero-terminated string; the text must already be in the file's code page.
  void cstr(std::string_view s) {
    data_.insert(data_.end(), s.begin(), s.end());
    data_.push_back(0);
  }
  void raw(const void* p, size_t n) {
    auto b = static_cast<const uint8_t*>(p);
    data_.insert(data_.end(), b, b + n);
  }
  void put_u32_at(size_t pos, uint32_t v) {
    for (int k = 0; k < 4; ++k) data_[pos + k] = static_cast<uint8_t>(v >> (8 * k));
  }
  size_t size() const { return data_.size(); }
  const std::vector<uint8_t>& data() const { return data_; }
  std::vector<uint8_t>& data() { return data_; }

 private:
  std::vector<uint8_t> data_;
};

// Bounds-checked little-endian reader; a read past the end sets failed() and returns 0.
class ByteReader {
 public:
  ByteReader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  explicit ByteReader(const std::vector<uint8_t>& v) : p_(v.data()), n_(v.size()) {}
  bool failed() const { return failed_; }
  size_t pos() const { return pos_; }
  size_t remaining() const { return n_ - pos_; }
  uint8_t u8();
  int16_t i16();
  int32_t i32();
  uint32_t u32();
  float f32();
  std::string cstr();

 private:
  bool need(size_t k);
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
  bool failed_ = false;
};

// Throws std::runtime_error with the path on failure.
std::vector<uint8_t> ReadFileBytes(const std::string& path);
std::string ReadFileText(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteFileText(const std::string& path, std::string_view text);

}  // namespace geodata
