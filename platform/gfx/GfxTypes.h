#pragma once
// Value types of the graphics layer. Numeric values follow the classic fixed-function
// device model so recorded logs and stored option values stay comparable.
#include <cstdint>
#include <string>

#include "platform/math/Math3D.h"
#include "platform/types/PlatformTypes.h"

using HResult = int32_t;

namespace gfx {

constexpr HResult kOk = 0;
constexpr HResult kFalse = 1;
constexpr HResult kFail = static_cast<HResult>(0x80004005);
constexpr HResult kOutOfMemory = static_cast<HResult>(0x8007000E);
constexpr HResult kInvalidCall = static_cast<HResult>(0x8876086C);
constexpr HResult kNotAvailable = static_cast<HResult>(0x8876086A);
constexpr HResult kDeviceLost = static_cast<HResult>(0x88760868);
constexpr HResult kDeviceNotReset = static_cast<HResult>(0x88760869);
constexpr HResult kOutOfVideoMemory = static_cast<HResult>(0x8876017C);
constexpr HResult kNotFound = static_cast<HResult>(0x88760866);
constexpr HResult kWasStillDrawing = static_cast<HResult>(0x8876021C);

inline bool Failed(HResult hr) { return hr < 0; }
inline bool Succeeded(HResult hr) { return hr >= 0; }

enum class DeviceType : uint32_t { Hal = 1, Ref = 2, Sw = 3 };

enum class Format : uint32_t {
  Unknown = 0,
  R8G8B8 = 20,
  A8R8G8B8 = 21,
  X8R8G8B8 = 22,
  R5G6B5 = 23,
  X1R5G5B5 = 24,
  A1R5G5B5 = 25,
  A4R4G4B4 = 26,
  D32 = 71,
  D15S1 = 73,
  D24S8 = 75,
  D16 = 80,
  D24X8 = 77,
  D24X4S4 = 79,
  Index16 = 101,
  Index32 = 102,
};

// Bytes per pixel of a colour format, 0 for formats the layer does not store.
uint32_t BytesPerPixel(Format f);
bool IsDepthFormat(Format f);
// Depth and stencil bits of a depth format (0 for other formats).
uint32_t DepthBits(Format f);
uint32_t StencilBits(Format f);

enum class Pool : uint32_t { Default = 0, Managed = 1, SystemMem = 2, Scratch = 3 };

enum Usage : uint32_t {
  kUsageRenderTarget = 0x1,
  kUsageDepthStencil = 0x2,
  kUsageWriteOnly = 0x8,
  kUsageDynamic = 0x200,
};

enum LockFlags : uint32_t {
  kLockReadOnly = 0x10,
  kLockNoSysLock = 0x800,
  kLockNoOverwrite = 0x1000,
  kLockDiscard = 0x2000,
};

enum ClearFlags : uint32_t { kClearTarget = 1, kClearZBuffer = 2, kClearStencil = 4 };

// Vertex format bits; a format is the OR of position, normal, colours and texture-set count.
enum Fvf : uint32_t {
  kFvfXyz = 0x002,
  kFvfXyzRhw = 0x004,
  kFvfNormal = 0x010,
  kFvfPSize = 0x020,
  kFvfDiffuse = 0x040,
  kFvfSpecular = 0x080,
  kFvfTex1 = 0x100,
  kFvfTex2 = 0x200,
  kFvfTexCountMask = 0xF00,
  kFvfTexCountShift = 8,
};
// The formats the program draws with.
constexpr uint32_t kFvfGlobeLit = kFvfXyz | kFvfNormal | kFvfDiffuse | kFvfTex1;  // 0x152
constexpr uint32_t kFvfColorTex = kFvfXyz | kFvfDiffuse | kFvfTex1;               // 0x142
constexpr uint32_t kFvfColor = kFvfXyz | kFvfDiffuse;                             // 0x042
constexpr uint32_t kFvfTerrain = kFvfXyz | kFvfNormal | kFvfDiffuse | kFvfTex2;   // 0x252
constexpr uint32_t kFvfScreenText = kFvfXyzRhw | kFvfDiffuse | kFvfTex1;          // 0x144
// Byte size of one vertex of the given format (0 when the format is not supported).
uint32_t FvfStride(uint32_t fvf);

enum class PrimitiveType : uint32_t {
  PointList = 1,
  LineList = 2,
  LineStrip = 3,
  TriangleList = 4,
  TriangleStrip = 5,
  TriangleFan = 6,
};
// Vertices used by `count` primitives of the given type.
uint32_t VertexCountFor(PrimitiveType type, uint32_t count);

enum class TransformState : uint32_t { View = 2, Projection = 3, Texture0 = 16, World = 256 };

enum class RenderState : uint32_t {
  ZEnable = 7,
  FillMode = 8,
  ShadeMode = 9,
  ZWriteEnable = 14,
  AlphaTestEnable = 15,
  LastPixel = 16,
  SrcBlend = 19,
  DestBlend = 20,
  CullMode = 22,
  ZFunc = 23,
  AlphaRef = 24,
  AlphaFunc = 25,
  DitherEnable = 26,
  AlphaBlendEnable = 27,
  FogEnable = 28,
  SpecularEnable = 29,
  ZBias = 47,
  TextureFactor = 60,
  Wrap0 = 128,
  Lighting = 137,
  Ambient = 139,
  ColorVertex = 141,
  LocalViewer = 142,
  NormalizeNormals = 143,
  DiffuseMaterialSource = 145,
  SpecularMaterialSource = 146,
  AmbientMaterialSource = 147,
  EmissiveMaterialSource = 148,
  PointSize = 154,
  PointSpriteEnable = 156,
  PointScaleEnable = 157,
};
constexpr uint32_t kRenderStateCount = 256;

enum FillMode : uint32_t { kFillPoint = 1, kFillWireframe = 2, kFillSolid = 3 };
enum ShadeMode : uint32_t { kShadeFlat = 1, kShadeGouraud = 2 };
enum CullMode : uint32_t { kCullNone = 1, kCullCw = 2, kCullCcw = 3 };
enum Blend : uint32_t {
  kBlendZero = 1,
  kBlendOne = 2,
  kBlendSrcColor = 3,
  kBlendInvSrcColor = 4,
  kBlendSrcAlpha = 5,
  kBlendInvSrcAlpha = 6,
  kBlendDestAlpha = 7,
  kBlendInvDestAlpha = 8,
  kBlendDestColor = 9,
  kBlendInvDestColor = 10,
};
enum CmpFunc : uint32_t {
  kCmpNever = 1,
  kCmpLess = 2,
  kCmpEqual = 3,
  kCmpLessEqual = 4,
  kCmpGreater = 5,
  kCmpNotEqual = 6,
  kCmpGreaterEqual = 7,
  kCmpAlways = 8,
};
enum MaterialColorSource : uint32_t { kMcsMaterial = 0, kMcsColor1 = 1, kMcsColor2 = 2 };

enum class TextureStageState : uint32_t {
  ColorOp = 1,
  ColorArg1 = 2,
  ColorArg2 = 3,
  AlphaOp = 4,
  AlphaArg1 = 5,
  AlphaArg2 = 6,
  TexCoordIndex = 11,
  AddressU = 13,
  AddressV = 14,
  BorderColor = 15,
  MagFilter = 16,
  MinFilter = 17,
  MipFilter = 18,
  MipMapLodBias = 19,
  MaxMipLevel = 20,
  TextureTransformFlags = 24,
};
constexpr uint32_t kTextureStageStateCount = 32;
constexpr uint32_t kMaxTextureStages = 2;

enum TextureOp : uint32_t {
  kTopDisable = 1,
  kTopSelectArg1 = 2,
  kTopSelectArg2 = 3,
  kTopModulate = 4,
  kTopModulate2x = 5,
  kTopModulate4x = 6,
  kTopAdd = 7,
  kTopAddSigned = 8,
  kTopSubtract = 10,
  kTopBlendDiffuseAlpha = 12,
  kTopBlendTextureAlpha = 13,
  kTopBlendCurrentAlpha = 16,
};
enum TextureArg : uint32_t {
  kTaDiffuse = 0,
  kTaCurrent = 1,
  kTaTexture = 2,
  kTaTFactor = 3,
  kTaSpecular = 4,
  kTaComplement = 0x10,
  kTaAlphaReplicate = 0x20,
};
enum TextureAddress : uint32_t { kTaddressWrap = 1, kTaddressMirror = 2, kTaddressClamp = 3, kTaddressBorder = 4 };
enum TextureFilter : uint32_t { kTexfNone = 0, kTexfPoint = 1, kTexfLinear = 2, kTexfAnisotropic = 3 };

struct ColorValue {
  float r = 0, g = 0, b = 0, a = 0;
  bool operator==(const ColorValue&) const = default;
};

enum class LightType : uint32_t { Point = 1, Spot = 2, Directional = 3 };

struct Light {
  LightType type = LightType::Directional;
  ColorValue diffuse, specular, ambient;
  Vector3 position, direction;
  float range = 0, falloff = 0, attenuation0 = 0, attenuation1 = 0, attenuation2 = 0, theta = 0, phi = 0;
};

struct Material {
  ColorValue diffuse, ambient, specular, emissive;
  float power = 0;
};

struct Viewport {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  float minZ = 0, maxZ = 1;
  bool operator==(const Viewport&) const = default;
};

struct LockedRect {
  int32_t pitch = 0;
  void* bits = nullptr;
};

struct SurfaceDesc {
  Format format = Format::Unknown;
  Pool pool = Pool::Managed;
  uint32_t usage = 0;
  uint32_t width = 0, height = 0;
};

struct DisplayMode {
  uint32_t width = 0, height = 0, refreshRate = 0;
  Format format = Format::Unknown;
  bool operator==(const DisplayMode&) const = default;
};

struct AdapterIdentifier {
  std::string driver;
  std::string description;
  uint32_t vendorId = 0, deviceId = 0, subSysId = 0, revision = 0;
  uint64_t driverVersion = 0;
  uint8_t deviceIdentifier[16] = {};  // stable per adapter/driver; stored with per-screen choices
  uint32_t whqlLevel = 0;
};

enum DevCaps : uint32_t { kDevCapsHwTransformAndLight = 0x10000, kDevCapsPureDevice = 0x100000 };
enum Caps2 : uint32_t { kCaps2CanRenderWindowed = 0x80000000u };

struct DeviceCaps {
  DeviceType deviceType = DeviceType::Hal;
  uint32_t adapterOrdinal = 0;
  uint32_t devCaps = 0;
  uint32_t caps2 = 0;
  uint32_t maxTextureWidth = 0, maxTextureHeight = 0;
  uint32_t maxTextureBlendStages = 0, maxSimultaneousTextures = 0;
  uint32_t maxActiveLights = 0;
  uint32_t maxPrimitiveCount = 0, maxVertexIndex = 0;
  uint32_t vertexShaderVersion = 0;  // 0xFFFE0000 | (major << 8) | minor, 0 when none
  uint32_t pixelShaderVersion = 0;   // 0xFFFF0000 | (major << 8) | minor, 0 when none
};

enum CreateFlags : uint32_t {
  kCreatePureDevice = 0x10,
  kCreateSoftwareVertexProcessing = 0x20,
  kCreateHardwareVertexProcessing = 0x40,
  kCreateMixedVertexProcessing = 0x80,
};

enum class SwapEffect : uint32_t { Discard = 1, Flip = 2, Copy = 3 };

struct PresentParameters {
  uint32_t backBufferWidth = 0, backBufferHeight = 0;
  Format backBufferFormat = Format::Unknown;
  uint32_t backBufferCount = 1;
  SwapEffect swapEffect = SwapEffect::Discard;
  WindowHandle deviceWindow = 0;
  bool windowed = true;
  bool enableAutoDepthStencil = true;
  Format autoDepthStencilFormat = Format::D16;
  uint32_t fullScreenRefreshRate = 0;
};

}  // namespace gfx
