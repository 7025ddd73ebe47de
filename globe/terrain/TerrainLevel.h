#pragma once
// One level of the terrain: a window of grid vertices around the focus point, held in ring
// buffers so that recentring refreshes only the rows and columns that scrolled in, and the
// record of every node (a window vertex at even indices is the south-west corner of a node).
//
// Positions are in halves (see TerrainGrid). A level's vertices lie `Step()` halves apart;
// its nodes span two steps, so a node's centre and edge midpoints are vertices of the level.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "globe/terrain/TerrainGrid.h"

namespace globe {

// Node record words.
enum NodeWord : int {
  kQuadrantSW = 0,
  kQuadrantSE = 1,
  kQuadrantNW = 2,
  kQuadrantNE = 3,
  kWordSouthMid = 4,   // error of the south edge midpoint
  kWordEastMid = 5,    // error of the east edge midpoint
  kWordSubtree = 6,    // largest error anywhere below the node
  kWordMidHeight = 7,  // amplified mid height of the neighbourhood, scene units x 10 (signed)
  kWordRadius = 8,     // bounding-sphere radius, scene units (signed)
  kWordFlags = 9,
};

// NodeFlags
enum : uint16_t {
  kFlagQuadrants = 0x000F,
  kFlagSouth = 0x10,
  kFlagWest = 0x20,
  kFlagNorth = 0x40,
  kFlagEast = 0x80,
  kFlagEdges = 0x00F0,
  kFlagForwarded = 0x100,
  kFlagCulled = 0x200,
};

using NodeRecord = std::array<uint16_t, 10>;

class TerrainLevel {
 public:
  // Height of a grid point in metres (halves; x wrapped into the grid).
  using HeightFunction = std::function<float(int32_t hx, int32_t hy)>;

  TerrainLevel(int level, const TerrainGrid& grid);

  int Level() const { return level_; }
  int32_t Step() const { return int32_t(1) << level_; }
  int32_t Cell() const { return int32_t(2) << level_; }
  bool Whole() const { return whole_; }
  int32_t CellsAcross() const { return cellsAcross_; }
  int32_t CellsDown() const { return cellsDown_; }
  int32_t OriginX() const { return ox_; }
  int32_t OriginY() const { return oy_; }

  // Moves the window so that it centres on the focus (halves) once the focus has left the
  // middle; returns whether the window moved. Refresh() then fills what scrolled in. The
  // window's memory is taken at the first call; until then the level holds nothing.
  bool Recentre(double focusX, double focusY);
  bool Placed() const { return placed_; }
  // Reads heights and errors for the slots whose vertex changed; returns how many.
  size_t Refresh(const HeightFunction& height, float minError);
  // Recomputes the node records from this level's vertices and the finer level's records.
  void ComputeNodes(const TerrainLevel* finer, float altitudeScale, double cellUnits, double radius);

  bool HoldsVertex(int32_t hx, int32_t hy) const;
  // Whether the node with this south-west corner lies in the window, `margin` nodes inside
  // its edges (edges on the grid's own border need no margin).
  bool HoldsNode(int32_t hx, int32_t hy, int margin = 0) const;
  // The slot of a held vertex.
  size_t Slot(int32_t hx, int32_t hy) const;
  bool SlotHolds(size_t slot, int32_t hx, int32_t hy) const { return tagX_[slot] == hx && tagY_[slot] == hy; }

  float Height(size_t slot) const { return height_[slot]; }
  // Unit direction of the slot's vertex (model space), kept so that frames need no trigonometry.
  const Vector3& Direction(size_t slot) const { return direction_[slot]; }
  uint16_t Error(size_t slot) const { return error_[slot]; }
  NodeRecord& Node(size_t slot) { return nodes_[slot]; }
  const NodeRecord& Node(size_t slot) const { return nodes_[slot]; }
  size_t SlotCount() const { return height_.size(); }
  // Clears every node's flags for a new frame.
  void ClearFlags();

  int32_t Wrap(int32_t hx) const;

 private:
  void UpdatePhases();
  void Allocate();

 private:
  int level_;
  const TerrainGrid* grid_;
  bool whole_;
  int32_t cellsAcross_, cellsDown_;
  int32_t columns_, rows_;  // vertex slots
  int32_t ox_ = 0, oy_ = 0;
  bool placed_ = false;
  // Ring-buffer phases of the origin, so that finding a slot needs no division.
  int32_t rowBase_ = 0, rowPhase_ = 0, colPhase_ = 0;
  int32_t acrossMask_ = -1;  // halves across - 1 when that is a power of two
  std::vector<int32_t> tagX_, tagY_;
  std::vector<float> height_;
  std::vector<Vector3> direction_;
  std::vector<uint16_t> error_;
  std::vector<NodeRecord> nodes_;
  std::vector<float> low_, high_;  // height range below each node
};

}  // namespace globe
