#include "Bytes.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace geodata {

void ByteWriter::f32(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  u32(bits);
}

bool ByteReader::need(size_t k) {
  if (failed_ || n_ - pos_ < k) {
    failed_ = true;
    return false;
  }
  return true;
}

uint8_t ByteReader::u8() { return need(1) ? p_[pos_++] : 0; }

int16_t ByteReader::i16() {
  if (!need(2)) return 0;
  uint16_t v = static_cast<uint16_t>(p_[pos_] | (p_[pos_ + 1] << 8));
  pos_ += 2;
  return static_cast<int16_t>(v);
}

uint32_t ByteReader::u32() {
  if (!need(4)) return 0;
  uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(p_[pos_ + k]) << (8 * k);
  pos_ += 4;
  return v;
}

int32_t ByteReader::i32() { return static_cast<int32_t>(u32()); }

float ByteReader::f32() {
  uint32_t bits = u32();
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

std::string ByteReader::cstr() {
  size_t end = pos_;
  while (end < n_ && p_[end] != 0) ++end;
  if (end >= n_) {
    failed_ = true;
    pos_ = n_;
    return {};
  }
  std::string s(reinterpret_cast<const char*>(p_ + pos_), end - pos_);
  pos_ = end + 1;
  return s;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteFileText(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace geodata
