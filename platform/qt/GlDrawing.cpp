// Drawing: the state a draw is made with (texture, material, vertex format, streams) and the
// draw calls, which resolve their vertices, apply the render states and send client arrays.
#include "platform/qt/GlConvert.h"
#include "platform/qt/GlTexture.h"

namespace platform {

using namespace gfx;

namespace {

GLenum Primitive(PrimitiveType t) {
  switch (t) {
    case PrimitiveType::PointList:
      return GL_POINTS;
    case PrimitiveType::LineList:
      return GL_LINES;
    case PrimitiveType::LineStrip:
      return GL_LINE_STRIP;
    case PrimitiveType::TriangleList:
      return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip:
      return GL_TRIANGLE_STRIP;
    case PrimitiveType::TriangleFan:
      return GL_TRIANGLE_FAN;
  }
  return GL_TRIANGLES;
}

}  // namespace

HResult GlDevice::SetTexture(uint32_t stage, Texture* texture) {
  if (texture && !dynamic_cast<GlTexture*>(texture)) return kInvalidCall;
  return state_.SetTexture(stage, texture);
}

HResult GlDevice::SetMaterial(const Material& material) {
  state_.material = material;
  return kOk;
}

HResult GlDevice::GetMaterial(Material* material) {
  if (!material) return kInvalidCall;
  *material = state_.material;
  return kOk;
}

HResult GlDevice::SetVertexShader(uint32_t fvf) {
  if (FvfStride(fvf) == 0) return kInvalidCall;
  state_.fvf = fvf;
  return kOk;
}

HResult GlDevice::SetStreamSource(uint32_t stream, VertexBuffer* vb, uint32_t stride) {
  if (stream != 0 || (vb && !dynamic_cast<MemoryVertexBuffer*>(vb))) return kInvalidCall;
  state_.stream = vb;
  state_.streamStride = stride;
  return kOk;
}

HResult GlDevice::SetIndices(IndexBuffer* ib, uint32_t baseVertexIndex) {
  if (ib && !dynamic_cast<MemoryIndexBuffer*>(ib)) return kInvalidCall;
  state_.indices = ib;
  state_.baseVertexIndex = baseVertexIndex;
  return kOk;
}

void GlDevice::BindArrays(const DrawRequest& r) {
  const gl::Layout l = gl::LayoutOf(r.fvf);
  const auto stride = static_cast<GLsizei>(r.stride);
  const uint8_t* base = r.vertices;
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, stride, base);  // pre-transformed rhw is not needed with w = 1
  if (l.hasNormal) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, stride, base + l.normal);
  } else {
    glDisableClientState(GL_NORMAL_ARRAY);
  }
  if (l.hasDiffuse) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, base + l.diffuse);  // 0xAARRGGBB in memory order
  } else {
    glDisableClientState(GL_COLOR_ARRAY);
  }
  if (l.hasSpecular) {
    glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
    gl_.SecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, base + l.specular);
  } else {
    glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
  }
  for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
    gl_.ClientActiveTexture(GL_TEXTURE0 + stage);
    const uint32_t set = state_.Get(stage, TextureStageState::TexCoordIndex) & 0xFFFF;
    if (set < l.texSets) {
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(2, GL_FLOAT, stride, base + l.tex + set * 8);
    } else {
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
  }
  gl_.ClientActiveTexture(GL_TEXTURE0);
}

HResult GlDevice::Draw(HResult resolved, const DrawRequest& r) {
  if (resolved != kOk) return resolved == kFalse ? kOk : resolved;
  if (!inScene_) return kInvalidCall;
  if (!MakeCurrent()) return kDeviceLost;
  if (!applied_.framebuffer) {  // only Present and ReadBackBuffer bind others, and they bind it back
    gl_.BindFramebuffer(GL_FRAMEBUFFER, Target());
    applied_.framebuffer = true;
  }
  unshown_ = true;
  ApplyStates(r);
  BindArrays(r);
  const GLenum mode = Primitive(r.type);
  if (r.indices) {
    glDrawElements(mode, static_cast<GLsizei>(r.indexCount),
                   r.indexFormat == Format::Index32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, r.indices);
  } else {
    glDrawArrays(mode, 0, static_cast<GLsizei>(r.vertexCount));
  }
  if (applied_.colorMaterialOn) applied_.material.valid = false;  // the vertex colours went into the material
  return kOk;
}

HResult GlDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t count) {
  DrawRequest r;
  return Draw(ResolveDrawPrimitive(state_, type, startVertex, count, &r), r);
}

HResult GlDevice::DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices, uint32_t startIndex,
                                       uint32_t count) {
  DrawRequest r;
  return Draw(ResolveDrawIndexedPrimitive(state_, type, minIndex, numVertices, startIndex, count, &r), r);
}

HResult GlDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t count, const void* vertices, uint32_t stride) {
  DrawRequest r;
  return Draw(ResolveDrawPrimitiveUP(state_, type, count, vertices, stride, &r), r);
}

HResult GlDevice::DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices, uint32_t count,
                                         const void* indices, Format indexFormat, const void* vertices,
                                         uint32_t stride) {
  DrawRequest r;
  return Draw(ResolveDrawIndexedPrimitiveUP(state_, type, minIndex, numVertices, count, indices, indexFormat, vertices,
                                            stride, &r),
              r);
}

}  // namespace platform
