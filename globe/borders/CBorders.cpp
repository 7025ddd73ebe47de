#include "globe/borders/CBorders.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "globe/TerrainHeights.h"
#include "platform/gfx/ScopedRenderStates.h"
#include "resources/Pack.h"
#include "scene/CViewFrustum.h"
#include "scene/Planet.h"
#include "scene/SceneSwitches.h"

namespace globe {
namespace {

using scene::planet::kRadius;
constexpr float kFileUnitToRadians = 0.00017453292f;
// A 16-bit index addresses at most this many vertices of one draw.
constexpr size_t kMaxBatchVertices = 65536;
constexpr int kOverlayGroups[] = {2, 3, 7};
// A chunk of the overlay ends where a line would reach farther than this from its first point
// (scene units; about 2.7 degrees at sea level) or when it holds this many lines: small enough
// to cull well, large enough to keep the per-frame tests and draw calls few.
constexpr float kChunkReach = 3.0f;
constexpr uint32_t kChunkLines = 256;
// Connected lines joined into one far line.
constexpr int kFarJoin = 4;
// The drawn surface may lie this far (radians of lean of its flat cells) inside the sphere;
// only a sphere that far inside counts as hiding anything.
constexpr float kSurfaceLean = 0.1f;

// Position of a file point along a Hilbert curve over a 512 x 512 longitude/latitude grid, so
// that records close on the curve lie close on the globe.
uint32_t SpatialKey(int x, int y) {
  constexpr uint32_t n = 512;
  uint32_t cx = uint32_t(std::clamp((x + 18000) * int(n) / 36001, 0, int(n) - 1));
  uint32_t cy = uint32_t(std::clamp((y + 9000) * int(n) / 18001, 0, int(n) - 1));
  uint32_t d = 0;
  for (uint32_t s = n / 2; s > 0; s /= 2) {
    const uint32_t rx = (cx & s) ? 1 : 0, ry = (cy & s) ? 1 : 0;
    d += s * s * ((3 * rx) ^ ry);
    if (ry == 0) {
      if (rx == 1) {
        cx = n - 1 - cx;
        cy = n - 1 - cy;
      }
      std::swap(cx, cy);
    }
  }
  return d;
}

void DrawLineList(gfx::Device* device, const ColorVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                  uint32_t lineCount) {
  if (lineCount == 0) return;
  device->DrawIndexedPrimitiveUP(gfx::PrimitiveType::LineList, 0, vertexCount, lineCount, indices, gfx::Format::Index16,
                                 vertices, sizeof(ColorVertex));
}

}  // namespace

uint32_t CBorders::GroupColour(int group) {
  static constexpr uint32_t kColours[kGroups] = {0xFF808080, 0xFF90DFDF, 0xFF000000, 0xFF009000,
                                                 0xFF000000, 0xFF90DFDF, 0xFF0000FF, 0xFF8080FF};
  return group >= 0 && group < kGroups ? kColours[group] : 0xFF808080;
}

bool CBorders::Load(const char* name, const TerrainHeights* heights) {
  std::vector<unsigned char> data;
  if (ReadDataFile(name, &data) == CPack::kNotFound) data.clear();
  return LoadBytes(data.data(), data.size(), heights);
}

bool CBorders::LoadBytes(const unsigned char* data, size_t size, const TerrainHeights* heights) {
  values_.resize(size / 2);
  for (size_t i = 0; i < values_.size(); ++i) values_[i] = int16_t(uint16_t(data[2 * i] | data[2 * i + 1] << 8));
  records_.clear();
  vertices_.clear();
  longest_ = 0;
  overlay_ = DeviceOverlay{};

  // Records until fewer than two values remain; a record cut short by the end of the file
  // keeps the points that are there.
  std::vector<uint32_t> pointAt;  // the position of each point's x in values_
  for (size_t pos = 0; pos + 2 <= values_.size();) {
    Record r;
    r.offset = uint32_t(pos);
    r.code = values_[pos + 1];
    const size_t declared = size_t(std::max<int>(values_[pos], 0));
    r.pointCount = int(std::min(declared, (values_.size() - pos - 2) / 2));
    r.firstVertex = uint32_t(pointAt.size());
    for (int k = 0; k < r.pointCount; ++k) {
      const int x = values_[pos + 2 + 2 * size_t(k)], y = values_[pos + 3 + 2 * size_t(k)];
      r.box.minX = std::min(r.box.minX, x);
      r.box.maxX = std::max(r.box.maxX, x);
      r.box.minY = std::min(r.box.minY, y);
      r.box.maxY = std::max(r.box.maxY, y);
      pointAt.push_back(uint32_t(pos + 2 + 2 * size_t(k)));
    }
    longest_ = std::max(longest_, r.pointCount);
    records_.push_back(r);
    pos += 2 + 2 * declared;
  }
  const auto angles = [this](uint32_t at) {
    return std::pair{float(values_[at]) * kFileUnitToRadians, -float(values_[at + 1]) * kFileUnitToRadians};
  };
  // Heights are looked up along a space-filling curve, not in file order: the land reader
  // keeps a few dozen decoded tiles and consecutive records often lie far apart.
  std::vector<float> radius(pointAt.size(), kRadius + kLift);
  if (heights) {
    std::vector<uint64_t> order(pointAt.size());
    for (size_t i = 0; i < pointAt.size(); ++i)
      order[i] = uint64_t(SpatialKey(values_[pointAt[i]], values_[pointAt[i] + 1])) << 32 | i;
    std::sort(order.begin(), order.end());
    for (const uint64_t key : order) {
      const uint32_t i = uint32_t(key);
      const auto [lon, lat] = angles(pointAt[i]);
      radius[i] = kRadius + heights->HeightScaled(lon, lat) + kLift;
    }
  }
  vertices_.reserve(pointAt.size());
  for (size_t i = 0; i < pointAt.size(); ++i) {
    const auto [lon, lat] = angles(pointAt[i]);
    const float c = std::cos(lat);
    vertices_.push_back(
        {{radius[i] * c * std::cos(lon), radius[i] * std::sin(lat), radius[i] * c * std::sin(lon)}, 0xFFFFFFFF});
  }

  const size_t stripVertices = std::min<size_t>(size_t(longest_), kMaxBatchVertices);
  stripIndices_.clear();
  for (size_t k = 0; k + 1 < stripVertices; ++k) {
    stripIndices_.push_back(uint16_t(k));
    stripIndices_.push_back(uint16_t(k + 1));
  }
  BuildGroups();
  return !records_.empty();
}

void CBorders::BuildGroups() {
  for (auto& batches : groups_) batches.clear();
  // Records of one group share a colour, so their order does not show: in spatial order, the
  // lines of a part of the globe sit together in the buffers and cull as a few ranges.
  std::vector<const Record*> order;
  for (const Record& r : records_) order.push_back(&r);
  const auto key = [this](const Record* r) {
    return r->pointCount > 0 ? SpatialKey(values_[r->offset + 2], values_[r->offset + 3]) : 0;
  };
  std::stable_sort(order.begin(), order.end(), [&key](const Record* a, const Record* b) { return key(a) < key(b); });
  for (const Record* record : order) {
    const Record& r = *record;
    const int g = GroupOf(r.code);
    if (r.code < 0 || g >= kGroups || r.pointCount < 2) continue;
    std::vector<Batch>& batches = groups_[g];
    const uint32_t colour = GroupColour(g);
    // A record longer than a batch continues in the next one from its last copied point.
    for (int from = 0; from + 1 < r.pointCount;) {
      if (batches.empty() || batches.back().vertices.size() + 2 > kMaxBatchVertices) batches.emplace_back();
      Batch& b = batches.back();
      const int room = int(kMaxBatchVertices - b.vertices.size());
      const int take = std::min(r.pointCount - from, room);
      const uint16_t base = uint16_t(b.vertices.size());
      for (int k = 0; k < take; ++k) {
        ColorVertex v = vertices_[r.firstVertex + uint32_t(from + k)];
        v.diffuse = colour;
        b.vertices.push_back(v);
      }
      for (int k = 0; k + 1 < take; ++k) {
        b.indices.push_back(uint16_t(base + k));
        b.indices.push_back(uint16_t(base + k + 1));
      }
      from += take - 1;
    }
  }
  for (auto& batches : groups_)
    for (Batch& b : batches) BuildChunks(&b);
}

void CBorders::BuildChunks(Batch* batch) {
  const std::vector<ColorVertex>& v = batch->vertices;
  const std::vector<uint16_t>& idx = batch->indices;
  batch->chunks.clear();
  // Lines in order: a chunk is a run of them, which (lines joining consecutive vertices)
  // also uses a run of vertices.
  for (uint32_t line = 0; 2 * line < idx.size();) {
    Chunk c;
    c.startIndex = 2 * line;
    const Vector3 anchor = v[idx[2 * line]].position;
    uint32_t lo = idx[2 * line], hi = lo;
    do {
      const uint16_t a = idx[2 * line], b = idx[2 * line + 1];
      if (c.lineCount > 0 && (Vec3Length(v[a].position - anchor) > kChunkReach ||
                              Vec3Length(v[b].position - anchor) > kChunkReach || c.lineCount == kChunkLines))
        break;
      lo = std::min<uint32_t>(lo, std::min(a, b));
      hi = std::max<uint32_t>(hi, std::max(a, b));
      ++c.lineCount;
      ++line;
    } while (2 * line < idx.size());
    c.firstVertex = lo;
    c.vertexCount = hi - lo + 1;
    // Far lines: each run of connected lines in steps of kFarJoin, ending where the run ends.
    c.farStartIndex = uint32_t(batch->farIndices.size());
    for (uint32_t k = c.startIndex / 2, end = k + c.lineCount; k < end;) {
      const uint16_t from = idx[2 * k];
      int joined = 0;
      do {
        ++k;
        ++joined;
      } while (k < end && joined < kFarJoin && idx[2 * k] == idx[2 * k - 1]);
      batch->farIndices.push_back(from);
      batch->farIndices.push_back(idx[2 * k - 1]);
      ++c.farLineCount;
    }

    Vector3 boxMin = v[lo].position, boxMax = boxMin;
    float highest = 0;
    for (uint32_t k = lo; k <= hi; ++k) {
      const Vector3& p = v[k].position;
      boxMin = {std::min(boxMin.x, p.x), std::min(boxMin.y, p.y), std::min(boxMin.z, p.z)};
      boxMax = {std::max(boxMax.x, p.x), std::max(boxMax.y, p.y), std::max(boxMax.z, p.z)};
      highest = std::max(highest, Vec3Length(p));
    }
    c.centre = (boxMin + boxMax) * 0.5f;
    float cosCap = 1;
    const float centreLength = Vec3Length(c.centre);
    c.axis = centreLength > 0 ? c.centre * (1 / centreLength) : Vector3{1, 0, 0};
    for (uint32_t k = lo; k <= hi; ++k) {
      const Vector3& p = v[k].position;
      c.radius = std::max(c.radius, Vec3Length(p - c.centre));
      const float length = Vec3Length(p);
      cosCap = std::min(cosCap, length > 0 ? Vec3Dot(p, c.axis) / length : -1.0f);
    }
    // A little slack for rounding in the tests made from these.
    c.radius = c.radius * 1.001f + 1e-3f;
    const float hider = kRadius * std::cos(kSurfaceLean);
    const float cap = std::acos(std::clamp(cosCap, -1.0f, 1.0f)) + 1e-3f;
    const float over = highest > hider ? std::acos(hider / highest) : 0.0f;
    // Points spread over half the globe or more never hide as one.
    c.reach = cap < kPi / 2 ? cap + over : kPi;
    c.cosReach = std::cos(c.reach);
    c.sinReach = std::sin(c.reach);
    batch->chunks.push_back(c);
  }
}

size_t CBorders::GroupVertexCount(int group) const {
  size_t n = 0;
  if (group >= 0 && group < kGroups)
    for (const Batch& b : groups_[group]) n += b.vertices.size();
  return n;
}

size_t CBorders::GroupIndexCount(int group) const {
  size_t n = 0;
  if (group >= 0 && group < kGroups)
    for (const Batch& b : groups_[group]) n += b.indices.size();
  return n;
}

size_t CBorders::GroupFarIndexCount(int group) const {
  size_t n = 0;
  if (group >= 0 && group < kGroups)
    for (const Batch& b : groups_[group]) n += b.farIndices.size();
  return n;
}

void CBorders::BuildOverlayBuffers(gfx::Device* device) const {
  overlay_ = DeviceOverlay{};
  overlay_.device = device;
  // Drops whatever was made, so that the device keeps nothing for a path that is not taken.
  const auto drawFromMemory = [this, device] {
    overlay_ = DeviceOverlay{};
    overlay_.device = device;
    overlay_.inMemory = true;
  };
  size_t vertexCount = 0, indexCount = 0;
  for (int g : kOverlayGroups) {
    vertexCount += GroupVertexCount(g);
    indexCount += GroupIndexCount(g) + GroupFarIndexCount(g);
  }
  if (indexCount == 0) return;
  // Written once and never read back; the managed pool keeps them through a device reset.
  void* vertexData = nullptr;
  void* indexData = nullptr;
  if (gfx::Failed(device->CreateVertexBuffer(uint32_t(vertexCount * sizeof(ColorVertex)), gfx::kUsageWriteOnly,
                                             gfx::kFvfColor, gfx::Pool::Managed, &overlay_.vertices)) ||
      gfx::Failed(device->CreateIndexBuffer(uint32_t(indexCount * sizeof(uint16_t)), gfx::kUsageWriteOnly,
                                            gfx::Format::Index16, gfx::Pool::Managed, &overlay_.indices)) ||
      !overlay_.vertices || !overlay_.indices || gfx::Failed(overlay_.vertices->Lock(0, 0, &vertexData, 0)) ||
      !vertexData) {
    drawFromMemory();
    return;
  }
  if (gfx::Failed(overlay_.indices->Lock(0, 0, &indexData, 0)) || !indexData) {
    overlay_.vertices->Unlock();
    drawFromMemory();
    return;
  }
  auto* v = static_cast<ColorVertex*>(vertexData);
  auto* i = static_cast<uint16_t*>(indexData);
  BufferDraw next;
  for (int g : kOverlayGroups)
    for (const Batch& b : groups_[g]) {
      if (b.indices.empty()) continue;
      next.vertexCount = uint32_t(b.vertices.size());
      next.lineCount = uint32_t(b.indices.size() / 2);
      std::memcpy(v + next.baseVertex, b.vertices.data(), b.vertices.size() * sizeof(ColorVertex));
      std::memcpy(i + next.startIndex, b.indices.data(), b.indices.size() * sizeof(uint16_t));
      next.farStartIndex = next.startIndex + uint32_t(b.indices.size());
      std::memcpy(i + next.farStartIndex, b.farIndices.data(), b.farIndices.size() * sizeof(uint16_t));
      next.group = g;
      next.batch = size_t(&b - groups_[g].data());
      overlay_.draws.push_back(next);
      next.baseVertex += next.vertexCount;
      next.startIndex = next.farStartIndex + uint32_t(b.farIndices.size());
    }
  overlay_.vertices->Unlock();
  overlay_.indices->Unlock();
}

template <typename Visible, typename Draw>
void CBorders::DrawVisibleRuns(const Batch& batch, bool far, Visible visible, Draw draw) {
  // The open run: lines from startIndex on and the vertices they use.
  uint32_t startIndex = 0, lines = 0, low = 0, high = 0;
  for (const Chunk& c : batch.chunks) {
    if (!visible(c)) {
      if (lines > 0) draw(startIndex, lines, low, high - low);
      lines = 0;
      continue;
    }
    if (lines == 0) {
      startIndex = far ? c.farStartIndex : c.startIndex;
      low = c.firstVertex;
      high = c.firstVertex + c.vertexCount;
    }
    lines += far ? c.farLineCount : c.lineCount;
    low = std::min(low, c.firstVertex);
    high = std::max(high, c.firstVertex + c.vertexCount);
  }
  if (lines > 0) draw(startIndex, lines, low, high - low);
}

void CBorders::DrawOverlay(gfx::Device* device, const CViewFrustum* frustum, bool opaqueGlobe) const {
  if (!device || !scene::Switches().borders) return;
  if (overlay_.device != device) BuildOverlayBuffers(device);

  // The view in Earth coordinates: chunk centres go to the world for the frustum, the eye comes
  // back to the Earth for the horizon.
  Matrix4 world = MatrixIdentity(), toEarth = MatrixIdentity();
  bool horizon = false;
  float scale = 1, cosHorizon = 0, sinHorizon = 0, horizonAngle = 0;
  Vector3 eyeDirection;
  if (frustum) {
    if (device->GetTransform(gfx::TransformState::World, &world) != gfx::kOk) world = MatrixIdentity();
    for (int r = 0; r < 3; ++r) scale = std::max(scale, Vec3Length({world(r, 0), world(r, 1), world(r, 2)}));
    const float hider = kRadius * std::cos(kSurfaceLean);
    if (opaqueGlobe && MatrixInverse(world, toEarth)) {
      const Vector3 eye = Vec3TransformCoord(frustum->CameraPosition(), toEarth);
      const float distance = Vec3Length(eye);
      if (distance > hider) {
        horizon = true;
        eyeDirection = eye * (1 / distance);
        horizonAngle = std::acos(hider / distance);
        cosHorizon = hider / distance;
        sinHorizon = std::sin(horizonAngle);
      }
    }
  }
  const auto visible = [&](const Chunk& c) {
    if (!frustum) return true;
    if (horizon && c.reach + horizonAngle < kPi &&
        Vec3Dot(c.axis, eyeDirection) < c.cosReach * cosHorizon - c.sinReach * sinHorizon)
      return false;
    return frustum->Classify(Vec3TransformCoord(c.centre, world), c.radius * scale) != CViewFrustum::kOutside;
  };

  gfx::ScopedRenderStates states(*device);
  states.SetVertexShader(gfx::kFvfColor);
  // The globe sits at the world's origin, turned (and perhaps scaled) by the world transform.
  const bool far = frustum && Vec3Length(frustum->CameraPosition()) > kFarDistance * scale;
  if (overlay_.inMemory) {
    for (int g : kOverlayGroups)
      for (const Batch& b : groups_[g])
        DrawVisibleRuns(b, far, visible, [&](uint32_t startIndex, uint32_t lines, uint32_t low, uint32_t count) {
          const uint16_t* indices = (far ? b.farIndices.data() : b.indices.data()) + startIndex;
          device->DrawIndexedPrimitiveUP(gfx::PrimitiveType::LineList, low, count, lines, indices, gfx::Format::Index16,
                                         b.vertices.data(), sizeof(ColorVertex));
        });
    return;
  }
  if (overlay_.draws.empty()) return;
  device->SetStreamSource(0, overlay_.vertices.get(), sizeof(ColorVertex));
  for (const BufferDraw& d : overlay_.draws) {
    bool bound = false;
    DrawVisibleRuns(groups_[d.group][d.batch], far, visible,
                    [&](uint32_t startIndex, uint32_t lines, uint32_t low, uint32_t count) {
                      if (!bound) device->SetIndices(overlay_.indices.get(), d.baseVertex);
                      bound = true;
                      device->DrawIndexedPrimitive(gfx::PrimitiveType::LineList, low, count,
                                                   (far ? d.farStartIndex : d.startIndex) + startIndex, lines);
                    });
  }
  device->SetStreamSource(0, nullptr, 0);
  device->SetIndices(nullptr, 0);
}

bool CBorders::DrawableRecord(int index) const {
  return index >= 0 && index < RecordCount() && records_[size_t(index)].pointCount >= 2;
}

void CBorders::DrawRecords(gfx::Device* device, int count, const int* records, const Vector3* eye) const {
  if (!device || !records) return;
  gfx::ScopedRenderStates states(*device);
  states.SetVertexShader(gfx::kFvfColor);
  states.SetTexture(0, nullptr);
  const uint32_t maxLines = uint32_t(stripIndices_.size() / 2);
  // A point at the surface is in sight when it lies beyond the plane of the eye's horizon.
  auto inSight = [&](const ColorVertex& v) { return !eye || Vec3Dot(v.position, *eye) > kRadius * kRadius; };
  auto drawRun = [&](uint32_t first, uint32_t points) {
    const uint32_t lines = points - 1;
    for (uint32_t from = 0; from < lines; from += maxLines) {
      const uint32_t n = std::min(maxLines, lines - from);
      DrawLineList(device, &vertices_[first + from], n + 1, stripIndices_.data(), n);
    }
  };
  for (int i = 0; i < count; ++i) {
    if (!DrawableRecord(records[i])) continue;
    const Record& r = records_[size_t(records[i])];
    const uint32_t points = uint32_t(r.pointCount);
    uint32_t start = 0;
    for (uint32_t k = 0; k <= points; ++k) {
      if (k < points && inSight(vertices_[r.firstVertex + k])) continue;
      if (k - start >= 2) drawRun(r.firstVertex + start, k - start);
      start = k + 1;
    }
  }
}

CBorders::Box CBorders::BoundingBox(int count, const int* records) const {
  Box box;
  for (int i = 0; records && i < count; ++i) {
    if (records[i] < 0 || records[i] >= RecordCount()) continue;
    const Box& b = records_[size_t(records[i])].box;
    if (records_[size_t(records[i])].pointCount == 0) continue;
    box.minX = std::min(box.minX, b.minX);
    box.minY = std::min(box.minY, b.minY);
    box.maxX = std::max(box.maxX, b.maxX);
    box.maxY = std::max(box.maxY, b.maxY);
  }
  return box;
}

bool CBorders::Inside(int x, int y, int count, const int* records, const Box& reference) const {
  // A ray from the point to the reference's right edge; regions reaching the date line are
  // crossed from their left edge instead, where no cut ring closes along the box edge.
  const bool fromLeft = reference.maxX > 17994;
  const int limit = fromLeft ? reference.minX : reference.maxX;
  int crossings = 0;
  for (int i = 0; records && i < count; ++i) {
    if (!DrawableRecord(records[i])) continue;
    const Record& r = records_[size_t(records[i])];
    if (y < r.box.minY || y > r.box.maxY) continue;
    if (fromLeft ? r.box.minX > x : r.box.maxX < x) continue;
    const int16_t* p = &values_[r.offset + 2];
    for (int k = 0; k + 1 < r.pointCount; ++k) {
      const int x1 = p[2 * k], y1 = p[2 * k + 1], x2 = p[2 * k + 2], y2 = p[2 * k + 3];
      if ((y1 >= y) == (y2 >= y)) continue;
      if (fromLeft ? std::min(x1, x2) >= x : std::max(x1, x2) <= x) continue;
      // In 64 bits: damaged coordinates span the whole 16-bit range, and the product with them.
      const int64_t cx = x1 + int64_t(x2 - x1) * (y - y1) / (y2 - y1);
      if (fromLeft ? cx >= limit && cx < x : cx > x && cx <= limit) ++crossings;
    }
  }
  return (crossings & 1) != 0;
}

}  // namespace globe
