/*
 * Reads shapes one after another until the bytes run out, and splits multi-geometries into
 * separate shapes. Each read goes through a bounds-checked cursor, so a wrong count ends in an
 * exception rather than a read past the buffer. The cursor only refers to the bytes, which must
 * outlive it.
 */
#include "Pn2.h"

#include <stdexcept>

namespace geodata {
namespace {

class BigEndian {
 public:
  explicit BigEndian(const std::vector<uint8_t>& b) : b_(b) {}
  uint8_t u8() {
    need(1);
    return b_[pos_++];
  }
  uint16_t u16() {
    need(2);
    uint16_t v = static_cast<uint16_t>((b_[pos_] << 8) | b_[pos_ + 1]);
    pos_ += 2;
    return v;
  }
  uint32_t u32() {
    // Read in a statement of its own, since the operands of | have no fixed order of evaluation.
    uint32_t hi = u16();
    return (hi << 16) | u16();
  }
  bool atEnd() const { return pos_ >= b_.size(); }

 private:
  void need(size_t k) {
    if (b_.size() - pos_ < k) throw std::runtime_error("pn2: truncated file");
  }
  const std::vector<uint8_t>& b_;
  size_t pos_ = 0;
};

Polyline ReadNodes(BigEndian& in, uint32_t parents) {
  Polyline pts;
  for (uint32_t p = 0; p < parents; ++p) {
    int16_t lat = static_cast<int16_t>(in.u16());
    int16_t lon = static_cast<int16_t>(in.u16());
    int16_t children = static_cast<int16_t>(in.u16());
    if (children < 0) throw std::runtime_error("pn2: negative node count");
    pts.push_back({lon / 120.0, lat / 120.0});
    for (int c = 0; c < children; ++c) {
      int8_t dlat = static_cast<int8_t>(in.u8());
      int8_t dlon = static_cast<int8_t>(in.u8());
      // Offsets count from the absolute node, not from the previous child. With lat = 5400 and
      // dlat = -12 the latitude is 5388 / 120 = 44.9 degrees.
      pts.push_back({(lon + dlon) / 120.0, (lat + dlat) / 120.0});
    }
  }
  return pts;
}

}  // namespace

std::vector<Pn2Shape> ParsePn2(const std::vector<uint8_t>& bytes) {
  BigEndian in(bytes);
  if (in.u8() != 2) throw std::runtime_error("pn2: unsupported version");
  in.u32();  // number of shapes, informational
  const bool colour = in.u8() != 0;
  std::vector<Pn2Shape> out;
  while (!in.atEnd()) {
    int flag = in.u8();
    uint32_t id = in.u32();
    // Inner rings carry no colour byte, and neither do the parts of a multi-geometry below.
    if (colour && flag != 3) in.u8();
    if (flag == 4) {
      int parts = in.u8();
      for (int k = 0; k < parts; ++k) {
        // Each part brings its own flag and feature number; the id of the enclosing record is
        // dropped.
        Pn2Shape s;
        s.flag = in.u8();
        s.feature = in.u32();
        if (s.flag > 3) throw std::runtime_error("pn2: nested multi-geometry");
        s.points = ReadNodes(in, in.u32());
        out.push_back(std::move(s));
      }
      continue;
    }
    if (flag > 3) throw std::runtime_error("pn2: unknown shape flag");
    Pn2Shape s;
    s.flag = flag;
    s.feature = id;
    s.points = ReadNodes(in, in.u32());
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace geodata
