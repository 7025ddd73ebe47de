#pragma once
// The outline overlay: border arcs (coasts, land borders, provinces, rivers, lake shores) read
// from "pack\CARTE.BIN2", laid on the surface heights and drawn as line lists, plus the services
// the country lookup builds on: drawing chosen arcs, their bounding box and the inside test.
//
// File units: x = longitude x 100 (-18000..18000), y = -(latitude x 100) (south positive).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "globe/GlobeVertices.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/math/Math3D.h"
#include "scene/Planet.h"

class CViewFrustum;
class TerrainHeights;

namespace globe {

class CBorders {
 public:
  static constexpr const char* kFileName = "pack\\CARTE.BIN2";
  static constexpr int kGroups = 8;  // groups 0..7 are built
  // Arcs lie this far (scene units) above the surface so that they are not hidden by it.
  static constexpr float kLift = 0.01f;

  // Minimum and maximum corners in file units.
  struct Box {
    int minX = 18000, minY = 9000, maxX = -18000, maxY = -9000;  // empty
    bool operator==(const Box&) const = default;
  };

  struct Record {
    uint32_t offset = 0;       // in 16-bit values from the start of the file
    int code = 0;              // group x 1000 + number within the group
    int pointCount = 0;        // 0 for records without points
    uint32_t firstVertex = 0;  // into AllVertices()
    Box box;
  };

  CBorders() = default;

  // Reads the file through the pack (or as a loose file). heights may be null (sea level).
  // Returns whether any record was read; a missing file leaves the overlay empty.
  bool Load(const char* name, const TerrainHeights* heights);
  // The same from file bytes (little-endian 16-bit values); replaces what was loaded.
  bool LoadBytes(const unsigned char* data, size_t size, const TerrainHeights* heights);

  // While the scene's borders switch is on: groups 2, 3 and 7 as line lists. The caller sets
  // the Earth rotation as world matrix, lighting off and the depth bias. The lines go into
  // vertex and index buffers of the device at the first draw on it and are drawn from there
  // afterwards; when the buffers cannot be made they are drawn from memory every frame.
  // Leaves no stream or index buffer bound, like a draw from memory.
  // With a frustum (updated for this frame's view), pieces of the lines wholly outside it are
  // not submitted, and with opaqueGlobe neither are those wholly behind the globe as seen from
  // the frustum's camera. The device's world matrix places the lines.
  void DrawOverlay(gfx::Device* device, const CViewFrustum* frustum = nullptr, bool opaqueGlobe = false) const;
  // Each listed record as a white line strip; unknown numbers are skipped. The vertex format
  // and texture 0 are put back afterwards.
  // With `eye` (model space), only the stretches on the globe's side facing it: the rest lies
  // behind the Earth.
  void DrawRecords(gfx::Device* device, int count, const int* records, const Vector3* eye = nullptr) const;
  // Box over the listed records' points (the empty box when there are none).
  Box BoundingBox(int count, const int* records) const;
  // Whether (x, y) lies inside the region the listed records enclose (even-odd rule). Crossings
  // are counted between the point and reference.maxX; when that lies on the date line the
  // count runs from reference.minX to the point instead.
  bool Inside(int x, int y, int count, const int* records, const Box& reference) const;

  int RecordCount() const { return int(records_.size()); }
  const Record& RecordAt(int index) const { return records_[size_t(index)]; }
  int Code(int index) const { return records_[size_t(index)].code; }
  static int GroupOf(int code) { return code / 1000; }
  // 0xAARRGGBB of a group's lines (group 0, never shipped, is drawn grey).
  static uint32_t GroupColour(int group);
  // Every record's points, white, in record order.
  const std::vector<ColorVertex>& AllVertices() const { return vertices_; }
  int LongestRecord() const { return longest_; }
  // Vertices and line-list indices of a group (its draw batches together).
  size_t GroupVertexCount(int group) const;
  size_t GroupIndexCount(int group) const;
  size_t GroupFarIndexCount(int group) const;
  // Beyond this distance from the centre the overlay draws its far lines.
  static constexpr float kFarDistance = 2.5f * scene::planet::kRadius;

 private:
  // Neighbouring lines of a batch, culled together: a contiguous range of its indices and of
  // its vertices, with bounds in Earth coordinates.
  struct Chunk {
    uint32_t startIndex = 0, lineCount = 0;
    // The same lines for views of the whole globe: runs of connected lines joined a few at a
    // time (those lines are shorter than a pixel there), in the batch's far indices.
    uint32_t farStartIndex = 0, farLineCount = 0;
    uint32_t firstVertex = 0, vertexCount = 0;
    Vector3 centre;  // bounding sphere
    float radius = 0;
    // Hidden behind the globe when the angle between axis and the eye exceeds reach plus the
    // eye's horizon angle; reach covers the cap over the points and how far the highest of
    // them sees past its own horizon.
    Vector3 axis;
    float reach = 0, cosReach = 1, sinReach = 0;
  };
  // A group's lines in pieces whose indices fit 16 bits, records in spatial order.
  struct Batch {
    std::vector<ColorVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<uint16_t> farIndices;
    std::vector<Chunk> chunks;  // cover indices (and far indices) in order
  };

  // One draw of the overlay out of the device buffers: a batch of one group.
  struct BufferDraw {
    uint32_t baseVertex = 0, vertexCount = 0, startIndex = 0, lineCount = 0;
    uint32_t farStartIndex = 0;
    int group = 0;  // the batch whose chunks it draws: groups_[group][batch]
    size_t batch = 0;
  };
  // The overlay's lines as device resources, made at the first draw on a device.
  struct DeviceOverlay {
    const gfx::Device* device = nullptr;  // what the buffers were made on; null before
    bool inMemory = false;                // the buffers could not be made: draw from memory
    std::unique_ptr<gfx::VertexBuffer> vertices;
    std::unique_ptr<gfx::IndexBuffer> indices;
    std::vector<BufferDraw> draws;
  };

  void BuildGroups();
  static void BuildChunks(Batch* batch);
  // Submits the chunks for which visible() holds, adjacent ones in one draw each; `far` takes
  // their far indices.
  template <typename Visible, typename Draw>
  static void DrawVisibleRuns(const Batch& batch, bool far, Visible visible, Draw draw);
  bool DrawableRecord(int index) const;
  void BuildOverlayBuffers(gfx::Device* device) const;

  std::vector<int16_t> values_;  // the file as read
  std::vector<Record> records_;
  std::vector<ColorVertex> vertices_;
  std::vector<uint16_t> stripIndices_;  // 0,1, 1,2, ... for the longest record
  std::vector<Batch> groups_[kGroups];
  int longest_ = 0;
  mutable DeviceOverlay overlay_;  // a cache of groups_: drawing stays const
};

}  // namespace globe
