// Render-state translation: the classic device's transforms, lights, material, texture stages
// and raster states become GL fixed-function state, sending only what changed since the last
// draw.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/qt/GlConvert.h"
#include "platform/qt/GlTexture.h"

namespace platform {

using namespace gfx;
using gl::Layout;
using gl::LayoutOf;
using gl::Rgba;

namespace {

GLenum BlendFactor(uint32_t b) {
  switch (b) {
    case kBlendZero:
      return GL_ZERO;
    case kBlendOne:
      return GL_ONE;
    case kBlendSrcColor:
      return GL_SRC_COLOR;
    case kBlendInvSrcColor:
      return GL_ONE_MINUS_SRC_COLOR;
    case kBlendSrcAlpha:
      return GL_SRC_ALPHA;
    case kBlendInvSrcAlpha:
      return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendDestAlpha:
      return GL_DST_ALPHA;
    case kBlendInvDestAlpha:
      return GL_ONE_MINUS_DST_ALPHA;
    case kBlendDestColor:
      return GL_DST_COLOR;
    case kBlendInvDestColor:
      return GL_ONE_MINUS_DST_COLOR;
    default:
      return GL_ONE;
  }
}

GLenum CompareFunc(uint32_t c) { return (c >= kCmpNever && c <= kCmpAlways) ? GL_NEVER + (c - kCmpNever) : GL_ALWAYS; }

void Color(const ColorValue& c, float* out) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

float AsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

GLint Wrap(uint32_t address) {
  switch (address) {
    case kTaddressMirror:
      return GL_MIRRORED_REPEAT;
    case kTaddressClamp:
      return GL_CLAMP_TO_EDGE;  // D3D clamps to the edge texel
    case kTaddressBorder:
      return GL_CLAMP_TO_BORDER;
    default:
      return GL_REPEAT;
  }
}

// Row-vector matrices load unchanged into GL's column-vector convention.
void Load(const Matrix4& m) { glLoadMatrixf(&m.m[0][0]); }

}  // namespace

template <class Key>
bool GlDevice::Cached<Key>::Update(const Key& now) {
  if (valid && std::memcmp(static_cast<const void*>(&key), static_cast<const void*>(&now), sizeof(Key)) == 0)
    return false;
  std::memcpy(static_cast<void*>(&key), static_cast<const void*>(&now), sizeof(Key));
  valid = true;
  return true;
}

void GlDevice::ApplyTransforms(bool preTransformed) {
  const Viewport& vp = state_.viewport;
  TransformKey key{preTransformed, 0, {}, {}, {}, {}};
  if (preTransformed) {
    key.viewport = vp;
  } else {
    key.zBias = state_.Get(RenderState::ZBias);
    key.projection = state_.projection;
    key.world = state_.world;
    key.view = state_.view;
  }
  if (!applied_.transforms.Update(key)) return;
  glMatrixMode(GL_PROJECTION);
  if (preTransformed) {
    // Screen positions in pixels; the half-pixel shift makes "x - 0.5" placement texel-exact.
    glLoadIdentity();
    glOrtho(vp.x - 0.5, vp.x + vp.width - 0.5, vp.y + vp.height - 0.5, vp.y - 0.5, 0, -1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    return;
  }
  // D3D clip z runs from 0 to w, GL's from -w to w: z' = 2z - w. A depth bias pulls z towards
  // the viewer by a small multiple of w (polygon offset does not work for lines).
  const float bias = static_cast<float>(std::min<uint32_t>(state_.Get(RenderState::ZBias), 16)) * 1e-4f;
  Matrix4 fix = MatrixIdentity();
  fix.m[2][2] = 2.0f;
  fix.m[3][2] = -1.0f - 2.0f * bias;
  Load(state_.projection * fix);
  glMatrixMode(GL_MODELVIEW);
  Load(state_.world * state_.view);
}

void GlDevice::ApplyLighting(const DrawRequest& r, bool preTransformed) {
  const Layout layout = LayoutOf(r.fvf);
  const bool lighting = state_.Get(RenderState::Lighting) && !preTransformed;
  const bool specular = state_.Get(RenderState::SpecularEnable) != 0;
  const LightModelKey model{lighting,
                            specular,
                            !lighting && specular && layout.hasSpecular,
                            lighting ? state_.Get(RenderState::Ambient) : 0,
                            lighting ? state_.Get(RenderState::LocalViewer) : 0,
                            lighting ? state_.Get(RenderState::NormalizeNormals) : 0};
  float c[4];
  if (applied_.lightModel.Update(model)) {
    if (model.colorSum) {
      glEnable(GL_COLOR_SUM);
    } else {
      glDisable(GL_COLOR_SUM);
    }
    if (lighting) {
      glEnable(GL_LIGHTING);
      Rgba(model.ambient, c);
      c[3] = 1;
      glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);  // GL's default global ambient is 0.2, D3D's is 0
      glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, model.localViewer ? GL_TRUE : GL_FALSE);
      glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, specular ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
      if (model.normalize) {
        glEnable(GL_NORMALIZE);
      } else {
        glDisable(GL_NORMALIZE);
      }
    } else {
      glDisable(GL_LIGHTING);
    }
  }
  if (!lighting) {
    // Colour material follows every colour given, lit or not: off while unlit.
    if (applied_.colorMaterialOn) {
      glDisable(GL_COLOR_MATERIAL);
      applied_.colorMaterialOn = false;
    }
    // The current colour is undefined after drawing with a colour array: always given.
    if (!layout.hasDiffuse) glColor4f(1, 1, 1, 1);  // vertices without colour are white
    return;
  }
  LightsKey lights;
  lights.view = state_.view;
  for (uint32_t i = 0; i < kMaxLights; ++i) {
    lights.enabled[i] = state_.lightEnabled[i];
    lights.lights[i] = state_.lightEnabled[i] ? state_.lights[i] : Light{};
  }
  if (applied_.lights.Update(lights)) ApplyLights();

  // Vertex colours stand in for material colours as the material-source states say.
  GLenum colorMaterial = 0;
  if (state_.Get(RenderState::ColorVertex) && layout.hasDiffuse) {
    const bool diffuse = state_.Get(RenderState::DiffuseMaterialSource) == kMcsColor1;
    const bool ambient = state_.Get(RenderState::AmbientMaterialSource) == kMcsColor1;
    const bool emissive = state_.Get(RenderState::EmissiveMaterialSource) == kMcsColor1;
    if (diffuse && ambient) {
      colorMaterial = GL_AMBIENT_AND_DIFFUSE;
    } else if (diffuse) {
      colorMaterial = GL_DIFFUSE;
    } else if (ambient) {
      colorMaterial = GL_AMBIENT;
    } else if (emissive) {
      colorMaterial = GL_EMISSION;
    }
  }
  if (applied_.material.Update({state_.material, specular, colorMaterial})) {
    if (applied_.colorMaterialOn) glDisable(GL_COLOR_MATERIAL);
    const Material& m = state_.material;
    Color(m.diffuse, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c);
    Color(m.ambient, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
    Color(specular ? m.specular : ColorValue{}, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, c);
    Color(m.emissive, c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, c);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.power, 0.0f, 128.0f));
    if (colorMaterial) {
      glColorMaterial(GL_FRONT_AND_BACK, colorMaterial);
      glEnable(GL_COLOR_MATERIAL);
    }
    applied_.colorMaterialOn = colorMaterial != 0;
  }
  // The current normal is undefined after drawing with a normal array: always given.
  if (!layout.hasNormal) glNormal3f(0, 0, 0);  // no normals: only ambient and emissive light
}

void GlDevice::ApplyLights() {
  float c[4];
  // Lights are given in world space: specify them with only the view matrix loaded.
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  Load(state_.view);
  for (uint32_t i = 0; i < kMaxLights; ++i) {
    const GLenum id = GL_LIGHT0 + i;
    if (!state_.lightEnabled[i]) {
      glDisable(id);
      continue;
    }
    const Light& l = state_.lights[i];
    glEnable(id);
    Color(l.diffuse, c);
    glLightfv(id, GL_DIFFUSE, c);
    Color(l.specular, c);
    glLightfv(id, GL_SPECULAR, c);
    Color(l.ambient, c);
    glLightfv(id, GL_AMBIENT, c);
    if (l.type == LightType::Directional) {
      const float dir[4] = {-l.direction.x, -l.direction.y, -l.direction.z, 0};  // GL points towards the light
      glLightfv(id, GL_POSITION, dir);
      glLightf(id, GL_SPOT_CUTOFF, 180);
      glLightf(id, GL_CONSTANT_ATTENUATION, 1);
      glLightf(id, GL_LINEAR_ATTENUATION, 0);
      glLightf(id, GL_QUADRATIC_ATTENUATION, 0);
    } else {
      const float pos[4] = {l.position.x, l.position.y, l.position.z, 1};
      glLightfv(id, GL_POSITION, pos);
      glLightf(id, GL_CONSTANT_ATTENUATION, l.attenuation0);
      glLightf(id, GL_LINEAR_ATTENUATION, l.attenuation1);
      glLightf(id, GL_QUADRATIC_ATTENUATION, l.attenuation2);
      if (l.type == LightType::Spot) {
        const float dir[3] = {l.direction.x, l.direction.y, l.direction.z};
        glLightfv(id, GL_SPOT_DIRECTION, dir);
        glLightf(id, GL_SPOT_CUTOFF, std::clamp(l.phi * 0.5f * kRadToDeg, 0.0f, 90.0f));
        glLightf(id, GL_SPOT_EXPONENT, std::clamp(l.falloff, 0.0f, 128.0f));
      } else {
        glLightf(id, GL_SPOT_CUTOFF, 180);
      }
    }
  }
  glPopMatrix();
}

namespace {

struct CombineSource {
  GLint source, operand;
};

CombineSource SourceOf(uint32_t arg, uint32_t stage, bool alpha) {
  CombineSource s{GL_PRIMARY_COLOR, alpha ? GL_SRC_ALPHA : GL_SRC_COLOR};
  switch (arg & 0xF) {
    case kTaCurrent:
      s.source = stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS;
      break;
    case kTaTexture:
      s.source = GL_TEXTURE;
      break;
    case kTaTFactor:
      s.source = GL_CONSTANT;
      break;
    default:
      s.source = GL_PRIMARY_COLOR;
      break;  // diffuse; specular has no combiner input
  }
  const bool replicate = alpha || (arg & kTaAlphaReplicate);
  const bool complement = arg & kTaComplement;
  s.operand = replicate ? (complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA)
                        : (complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR);
  return s;
}

// Sets the RGB or alpha half of a GL_COMBINE unit from a classic stage operation.
void Combine(bool alpha, uint32_t op, uint32_t arg1, uint32_t arg2, uint32_t stage) {
  const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
  const GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
  const GLenum src[3] = {alpha ? GLenum(GL_SRC0_ALPHA) : GLenum(GL_SRC0_RGB),
                         alpha ? GLenum(GL_SRC1_ALPHA) : GLenum(GL_SRC1_RGB),
                         alpha ? GLenum(GL_SRC2_ALPHA) : GLenum(GL_SRC2_RGB)};
  const GLenum operand[3] = {alpha ? GLenum(GL_OPERAND0_ALPHA) : GLenum(GL_OPERAND0_RGB),
                             alpha ? GLenum(GL_OPERAND1_ALPHA) : GLenum(GL_OPERAND1_RGB),
                             alpha ? GLenum(GL_OPERAND2_ALPHA) : GLenum(GL_OPERAND2_RGB)};
  auto set = [&](int i, CombineSource s) {
    glTexEnvi(GL_TEXTURE_ENV, src[i], s.source);
    glTexEnvi(GL_TEXTURE_ENV, operand[i], s.operand);
  };
  const CombineSource a = SourceOf(arg1, stage, alpha), b = SourceOf(arg2, stage, alpha);
  GLint mode = GL_MODULATE;
  float factor = 1;
  switch (op) {
    case kTopSelectArg1:
      mode = GL_REPLACE;
      set(0, a);
      break;
    case kTopSelectArg2:
      mode = GL_REPLACE;
      set(0, b);
      break;
    case kTopModulate4x:
      factor = 2;
      [[fallthrough]];
    case kTopModulate2x:
      factor *= 2;
      [[fallthrough]];
    case kTopModulate:
      mode = GL_MODULATE;
      set(0, a);
      set(1, b);
      break;
    case kTopAdd:
      mode = GL_ADD;
      set(0, a);
      set(1, b);
      break;
    case kTopAddSigned:
      mode = GL_ADD_SIGNED;
      set(0, a);
      set(1, b);
      break;
    case kTopSubtract:
      mode = GL_SUBTRACT;
      set(0, a);
      set(1, b);
      break;
    case kTopBlendDiffuseAlpha:
    case kTopBlendTextureAlpha:
    case kTopBlendCurrentAlpha: {
      mode = GL_INTERPOLATE;
      set(0, a);
      set(1, b);
      const GLint weight = op == kTopBlendDiffuseAlpha   ? GL_PRIMARY_COLOR
                           : op == kTopBlendTextureAlpha ? GL_TEXTURE
                                                         : (stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS);
      set(2, {weight, GL_SRC_ALPHA});
      break;
    }
    case kTopDisable:  // only reached for alpha: pass the incoming alpha on
      mode = GL_REPLACE;
      set(0, {stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS, GL_SRC_ALPHA});
      break;
    default:
      set(0, a);
      set(1, b);
      break;
  }
  glTexEnvi(GL_TEXTURE_ENV, combine, mode);
  glTexEnvf(GL_TEXTURE_ENV, scale, factor);
}

}  // namespace

void GlDevice::ApplyTextureStages(const DrawRequest& r) {
  bool enabled = true;
  uint32_t active = 0;  // every path leaves unit 0 active
  auto select = [&](uint32_t stage) {
    if (active == stage) return;
    gl_.ActiveTexture(GL_TEXTURE0 + stage);
    active = stage;
  };
  for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
    auto* tex = static_cast<GlTexture*>(state_.textures[stage]);
    const uint32_t colorOp = state_.Get(stage, TextureStageState::ColorOp);
    if (colorOp == kTopDisable) enabled = false;  // this and every later stage are off
    StageKey key{};
    if (!enabled || !tex) {
      // A stage without a texture passes the colour on (drawing untextured shows vertex colours).
      if (applied_.stages[stage].Update(key)) {
        select(stage);
        glDisable(GL_TEXTURE_2D);
      }
      continue;
    }
    key.texture = tex;
    const uint32_t alphaOp = state_.Get(stage, TextureStageState::AlphaOp);
    const uint32_t values[] = {colorOp,
                               state_.Get(stage, TextureStageState::ColorArg1),
                               state_.Get(stage, TextureStageState::ColorArg2),
                               alphaOp,
                               state_.Get(stage, TextureStageState::AlphaArg1),
                               state_.Get(stage, TextureStageState::AlphaArg2),
                               state_.Get(RenderState::TextureFactor),
                               state_.Get(stage, TextureStageState::MipMapLodBias),
                               0,
                               0};
    std::copy(std::begin(values), std::end(values), key.values);
    if (applied_.stages[stage].Update(key)) {
      select(stage);
      glEnable(GL_TEXTURE_2D);
      tex->Bind();
      glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, AsFloat(values[7]));
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      float c[4];
      Rgba(values[6], c);
      glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c);
      Combine(false, colorOp, values[1], values[2], stage);
      Combine(true, alphaOp, values[4], values[5], stage);
    } else if (tex->NeedsUpload()) {
      select(stage);
      tex->Bind();
    }

    const uint32_t levels = tex->LevelCount();
    const uint32_t mag = state_.Get(stage, TextureStageState::MagFilter);
    const uint32_t min = state_.Get(stage, TextureStageState::MinFilter);
    const uint32_t mip = levels > 1 ? state_.Get(stage, TextureStageState::MipFilter) : kTexfNone;
    const bool minLinear = min >= kTexfLinear;
    GLint minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    if (mip == kTexfPoint) minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (mip >= kTexfLinear) minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    const GlTexture::Params params{
        mag >= kTexfLinear ? GL_LINEAR : GL_NEAREST,
        minFilter,
        static_cast<GLint>(std::min(state_.Get(stage, TextureStageState::MaxMipLevel), levels - 1)),
        Wrap(state_.Get(stage, TextureStageState::AddressU)),
        Wrap(state_.Get(stage, TextureStageState::AddressV)),
        state_.Get(stage, TextureStageState::BorderColor)};
    if (tex->ParamsDiffer(params)) {
      select(stage);
      tex->ApplyParams(params);
    }

    // Texture transform of stage 0: 2D coordinates (u, v, 1) take the translation from row 2.
    TextureMatrixKey matrix{0, MatrixIdentity()};
    if (stage == 0 && state_.Get(0, TextureStageState::TextureTransformFlags) != 0 && !LayoutOf(r.fvf).preTransformed) {
      matrix.transformed = 1;
      matrix.matrix = state_.texture0;
      for (int c2 = 0; c2 < 4; ++c2) {
        matrix.matrix.m[3][c2] = matrix.matrix.m[2][c2];
        matrix.matrix.m[2][c2] = 0;
      }
    }
    if (applied_.textureMatrix[stage].Update(matrix)) {
      select(stage);
      glMatrixMode(GL_TEXTURE);
      Load(matrix.matrix);
      glMatrixMode(GL_MODELVIEW);
    }
  }
  select(0);
}

void GlDevice::ApplyStates(const DrawRequest& r) {
  const bool preTransformed = LayoutOf(r.fvf).preTransformed;
  const Viewport& vp = state_.viewport;
  if (applied_.viewport.Update({vp, params_.backBufferHeight})) {
    glViewport(static_cast<GLint>(vp.x), static_cast<GLint>(params_.backBufferHeight - vp.y - vp.height),
               static_cast<GLsizei>(vp.width), static_cast<GLsizei>(vp.height));
    glDepthRange(vp.minZ, vp.maxZ);
  }
  ApplyRasterStates();
  ApplyTransforms(preTransformed);
  ApplyLighting(r, preTransformed);
  ApplyTextureStages(r);
}

void GlDevice::ApplyRasterStates() {
  RasterKey key;
  const RenderState used[] = {RenderState::ZEnable,          RenderState::ZFunc,     RenderState::ZWriteEnable,
                              RenderState::AlphaBlendEnable, RenderState::SrcBlend,  RenderState::DestBlend,
                              RenderState::AlphaTestEnable,  RenderState::AlphaFunc, RenderState::AlphaRef,
                              RenderState::CullMode,         RenderState::FillMode,  RenderState::ShadeMode,
                              RenderState::DitherEnable,     RenderState::PointSize};
  static_assert(std::size(used) == std::size(RasterKey{}.values));
  for (size_t i = 0; i < std::size(used); ++i) key.values[i] = state_.Get(used[i]);
  if (!applied_.raster.Update(key)) return;
  glDisable(GL_SCISSOR_TEST);

  if (state_.Get(RenderState::ZEnable)) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(CompareFunc(state_.Get(RenderState::ZFunc)));
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(state_.Get(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
  if (state_.Get(RenderState::AlphaBlendEnable)) {
    glEnable(GL_BLEND);
    glBlendFunc(BlendFactor(state_.Get(RenderState::SrcBlend)), BlendFactor(state_.Get(RenderState::DestBlend)));
  } else {
    glDisable(GL_BLEND);
  }
  if (state_.Get(RenderState::AlphaTestEnable)) {
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(CompareFunc(state_.Get(RenderState::AlphaFunc)), (state_.Get(RenderState::AlphaRef) & 0xFF) / 255.0f);
  } else {
    glDisable(GL_ALPHA_TEST);
  }
  // Front faces are clockwise on screen; culling "counter-clockwise" removes the back faces.
  switch (state_.Get(RenderState::CullMode)) {
    case kCullCcw:
      glEnable(GL_CULL_FACE);
      glFrontFace(GL_CW);
      glCullFace(GL_BACK);
      break;
    case kCullCw:
      glEnable(GL_CULL_FACE);
      glFrontFace(GL_CW);
      glCullFace(GL_FRONT);
      break;
    default:
      glDisable(GL_CULL_FACE);
      break;
  }
  switch (state_.Get(RenderState::FillMode)) {
    case kFillPoint:
      glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
      break;
    case kFillWireframe:
      glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
      break;
    default:
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      break;
  }
  glShadeModel(state_.Get(RenderState::ShadeMode) == kShadeFlat ? GL_FLAT : GL_SMOOTH);
  if (state_.Get(RenderState::DitherEnable)) {
    glEnable(GL_DITHER);
  } else {
    glDisable(GL_DITHER);
  }
  glDisable(GL_FOG);
  glPointSize(std::clamp(AsFloat(state_.Get(RenderState::PointSize)), 1.0f, 64.0f));
}

}  // namespace platform
