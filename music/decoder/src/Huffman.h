// Layer III Huffman lookup tables: multi-level, 8 bits at the root.
#pragma once

#include <cstdint>

namespace veldaris::mpeg::detail {

struct HuffmanTable {
  // Entry: leaf = length (bits 0..4) | value << 8; pointer = 0x80000000 | offset << 8 | bits.
  // The tables that differ only in linbits share their entries.
  const uint32_t* entries = nullptr;
  int rootBits = 0;  // 0: the table codes nothing (all values zero, no bits)
  int linbits = 0;

  static uint32_t Leaf(int len, uint32_t value) { return uint32_t(len) | (value << 8); }
  static uint32_t Pointer(uint32_t offset, int bits) { return 0x80000000u | (offset << 8) | uint32_t(bits); }
};

const HuffmanTable& PairTable(int index);
const HuffmanTable& QuadTableA();

// Decodes one symbol with reader r (BitReader-like: peek/skip).
template <class Reader>
inline uint32_t DecodeSymbol(const HuffmanTable& t, Reader& r) {
  const uint32_t* e = t.entries;
  uint32_t v = e[r.Peek(t.rootBits)];
  int bits = t.rootBits;
  while (v & 0x80000000u) {
    // A pointer consumes the bits of its level, then indexes the next one.
    r.Skip(bits);
    bits = static_cast<int>(v & 0xFF);
    v = e[((v & 0x7FFFFFFFu) >> 8) + r.Peek(bits)];
  }
  r.Skip(static_cast<int>(v & 0x1F));
  return v >> 8;
}

}  // namespace veldaris::mpeg::detail
