#pragma once
// The 20-byte "Options" registry value: kept as read (or the defaults), written back on request.
#include <array>
#include <cstdint>
#include <string>

namespace shell {

class ShellOptions {
 public:
  static constexpr size_t kSize = 20;
  ShellOptions();

  // Reads the value whatever its registry type: a longer value is ignored, a shorter one
  // replaces only the first bytes.
  void Read(const std::string& keyPath);
  void Write(const std::string& keyPath) const;

  bool Dither() const { return Field(12) != 0; }
  const std::array<uint8_t, kSize>& Bytes() const { return bytes_; }

 private:
  uint32_t Field(size_t offset) const;
  std::array<uint8_t, kSize> bytes_{};
};

}  // namespace shell
