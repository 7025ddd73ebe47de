#pragma once
#include <cstdint>

// Settings colours are COLORREF values: red in the low byte.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }
