// TopoJSON topologies (shared arcs, quantised and delta-coded) as plain polylines.
#pragma once

#include "Geometry.h"

#include <string>
#include <vector>

namespace geodata {

struct TopoPolygonSet {
  std::string id;    // as in the file ("" when absent)
  std::string name;  // properties.name, UTF-8
  // polygons -> rings -> arc references (negative k = arc ~k reversed)
  std::vector<std::vector<std::vector<int>>> polygons;
};

struct Topology {
  std::vector<Polyline> arcs;
  std::vector<TopoPolygonSet> geometries;  // of the object that was asked for
};

// Throws std::runtime_error on a malformed file or a missing object.
Topology LoadTopology(const std::string& path, const std::string& objectName);

// The ring of arc references as one closed point list.
Polyline RingPoints(const Topology& topo, const std::vector<int>& ring);

}  // namespace geodata
