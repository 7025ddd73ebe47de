#include "resources/Textures.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "resources/JpegImage.h"

namespace {

using FillLevel0 = std::function<void(unsigned char* bits, int32_t pitch, uint32_t width, uint32_t height)>;

// A default-pool texture filled through a system-memory staging copy.
TexturePtr MakeStagedTexture(uint32_t width, uint32_t height, uint32_t levels, gfx::Format format,
                             const FillLevel0& fill) {
  TexturePtr shown = MakeTexture(width, height, levels, format, gfx::Pool::Default);
  TexturePtr staging = MakeTexture(width, height, levels, format, gfx::Pool::SystemMem);
  if (!shown || !staging) return nullptr;
  gfx::LockedRect locked;
  if (gfx::Succeeded(staging->LockRect(0, &locked, nullptr, 0)) && locked.bits) {
    fill(static_cast<unsigned char*>(locked.bits), locked.pitch, width, height);
    staging->UnlockRect(0);
  }
  if (levels != 1) BuildMipChain(staging.get());
  UploadTexture(staging.get(), shown.get());
  return shown;
}

uint16_t* Row16(unsigned char* bits, int32_t pitch, uint32_t y) {
  return reinterpret_cast<uint16_t*>(bits + ptrdiff_t(pitch) * ptrdiff_t(y));
}

// Averages four packed texels channel by channel (`bits` per channel, four channels).
uint32_t Average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t bits) {
  uint32_t mask = (1u << bits) - 1, out = 0;
  for (uint32_t shift = 0; shift < 4 * bits; shift += bits) {
    uint32_t sum = ((a >> shift) & mask) + ((b >> shift) & mask) + ((c >> shift) & mask) + ((d >> shift) & mask);
    out |= (sum / 4) << shift;
  }
  return out;
}

template <typename Texel>
void Downsample(const gfx::LockedRect& src, const gfx::SurfaceDesc& srcDesc, const gfx::LockedRect& dst,
                const gfx::SurfaceDesc& dstDesc, uint32_t channelBits) {
  auto at = [](const gfx::LockedRect& r, uint32_t x, uint32_t y) {
    return reinterpret_cast<Texel*>(static_cast<unsigned char*>(r.bits) + ptrdiff_t(r.pitch) * ptrdiff_t(y)) + x;
  };
  for (uint32_t y = 0; y < dstDesc.height; ++y) {
    uint32_t y0 = std::min(2 * y, srcDesc.height - 1), y1 = std::min(2 * y + 1, srcDesc.height - 1);
    for (uint32_t x = 0; x < dstDesc.width; ++x) {
      uint32_t x0 = std::min(2 * x, srcDesc.width - 1), x1 = std::min(2 * x + 1, srcDesc.width - 1);
      *at(dst, x, y) =
          Texel(Average4(*at(src, x0, y0), *at(src, x1, y0), *at(src, x0, y1), *at(src, x1, y1), channelBits));
    }
  }
}

}  // namespace

TexturePtr MakeTexture(uint32_t width, uint32_t height, uint32_t levels, gfx::Format format, gfx::Pool pool) {
  gfx::Device* device = gfx::CurrentDevice();
  if (!device) return nullptr;
  TexturePtr texture;
  if (gfx::Failed(device->CreateTexture(width, height, levels, 0, format, pool, &texture))) return nullptr;
  return texture;
}

HResult UploadTexture(gfx::Texture* source, gfx::Texture* destination) {
  gfx::Device* device = gfx::CurrentDevice();
  if (!device) return gfx::kInvalidCall;
  return device->UpdateTexture(source, destination);
}

void BuildMipChain(gfx::Texture* texture) {
  if (!texture || texture->LevelCount() < 2) return;
  gfx::SurfaceDesc top;
  if (gfx::Failed(texture->GetLevelDesc(0, &top))) return;
  if (top.format != gfx::Format::A4R4G4B4 && top.format != gfx::Format::A8R8G8B8) return;
  uint32_t w = top.width, h = top.height;
  for (uint32_t k = 0; w > 1 && h > 1 && k + 1 < texture->LevelCount(); ++k) {
    gfx::SurfaceDesc srcDesc, dstDesc;
    gfx::LockedRect src, dst;
    if (gfx::Succeeded(texture->GetLevelDesc(k, &srcDesc)) && gfx::Succeeded(texture->GetLevelDesc(k + 1, &dstDesc)) &&
        srcDesc.width > 0 && srcDesc.height > 0) {
      bool srcLocked = gfx::Succeeded(texture->LockRect(k, &src, nullptr, 0)) && src.bits;
      bool dstLocked = srcLocked && gfx::Succeeded(texture->LockRect(k + 1, &dst, nullptr, 0)) && dst.bits;
      if (dstLocked) {
        if (top.format == gfx::Format::A4R4G4B4)
          Downsample<uint16_t>(src, srcDesc, dst, dstDesc, 4);
        else
          Downsample<uint32_t>(src, srcDesc, dst, dstDesc, 8);
        texture->UnlockRect(k + 1);
      }
      if (srcLocked) texture->UnlockRect(k);
    }
    bool last = w < 4;
    w /= 2;
    h /= 2;
    if (last) break;
  }
}

TexturePtr LoadColorTexture(const char* name, uint32_t levels, gfx::Format format) {
  RgbImage image;
  if (!LoadJpegImage(name, &image)) return nullptr;
  return MakeStagedTexture(uint32_t(image.width), uint32_t(image.height), levels, format,
                           [&](unsigned char* bits, int32_t pitch, uint32_t width, uint32_t height) {
                             if (format != gfx::Format::R5G6B5) return;
                             const unsigned char* p = image.pixels.data();
                             for (uint32_t y = 0; y < height; ++y) {
                               uint16_t* row = Row16(bits, pitch, y);
                               for (uint32_t x = 0; x < width; ++x, p += 3)
                                 row[x] = uint16_t((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3));
                             }
                           });
}

TexturePtr LoadAlphaTexture(const char* name, uint32_t levels, gfx::Format format, uint32_t invert) {
  RgbImage image;
  if (!LoadJpegImage(name, &image)) return nullptr;
  return MakeStagedTexture(uint32_t(image.width), uint32_t(image.height), levels, format,
                           [&](unsigned char* bits, int32_t pitch, uint32_t width, uint32_t height) {
                             if (format != gfx::Format::A4R4G4B4) return;
                             const unsigned char* p = image.pixels.data();
                             for (uint32_t y = 0; y < height; ++y) {
                               uint16_t* row = Row16(bits, pitch, y);
                               for (uint32_t x = 0; x < width; ++x, p += 3) {
                                 unsigned char v = (invert & 1) ? 255 - p[0] : p[0];
                                 row[x] = uint16_t((v >> 4) << 12 | 0x0FFF);
                               }
                             }
                           });
}

TexturePtr MakeBandTexture(uint32_t n, uint32_t levels, gfx::Format format) {
  return MakeStagedTexture(n, n, levels, format, [&](unsigned char* bits, int32_t pitch, uint32_t, uint32_t) {
    if (format != gfx::Format::A4R4G4B4) return;
    for (uint32_t y = 0; y < n; ++y) {
      uint16_t texel = (y < n / 4 || y >= n - n / 4) ? 0x0FFF : 0xFFFF;
      uint16_t* row = Row16(bits, pitch, y);
      for (uint32_t x = 0; x < n; ++x) row[x] = texel;
    }
  });
}
