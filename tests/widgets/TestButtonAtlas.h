#pragma once
// A button atlas for OpenGL screenshots of widgets: 4 x 4 cells, each a colour of its own with
// a white ring, so icons are told apart.
#include <cmath>
#include <cstdint>

#include "resources/Textures.h"

namespace widgettest {

inline TexturePtr MakeTestAtlas() {
  constexpr uint32_t n = 256, cell = n / 4;
  TexturePtr t = MakeTexture(n, n, 1, gfx::Format::R5G6B5, gfx::Pool::Managed);
  if (!t) return t;
  gfx::LockedRect locked;
  if (!gfx::Succeeded(t->LockRect(0, &locked, nullptr, 0))) return nullptr;
  for (uint32_t y = 0; y < n; ++y) {
    auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch));
    for (uint32_t x = 0; x < n; ++x) {
      const uint32_t i = (y / cell) * 4 + x / cell;
      const float dx = float(x % cell) - cell / 2.0f + 0.5f, dy = float(y % cell) - cell / 2.0f + 0.5f;
      const float d = std::sqrt(dx * dx + dy * dy);
      uint32_t red = (i * 53) % 32, green = (i * 29 + 20) % 64, blue = (31 - i * 2) % 32;
      if (d > cell * 0.25f && d < cell * 0.4f) red = 31, green = 63, blue = 31;
      row[x] = uint16_t(red << 11 | green << 5 | blue);
    }
  }
  t->UnlockRect(0);
  return t;
}

}  // namespace widgettest
