/*
 * Loads the arcs of a topology and the polygons of one named object, then joins arcs into rings on
 * request. Geometries keep signed arc references instead of points. LoadTopology checks the upper
 * bound of each reference, and RingPoints relies on this when it indexes the arcs.
 */
#include "TopoJson.h"

#include "Bytes.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace geodata {

using nlohmann::json;

namespace {

std::vector<std::vector<int>> Rings(const json& j) {
  std::vector<std::vector<int>> rings;
  for (const auto& r : j) rings.push_back(r.get<std::vector<int>>());
  return rings;
}

}  // namespace

Topology LoadTopology(const std::string& path, const std::string& objectName) {
  json doc = json::parse(ReadFileText(path));
  Topology t;
  double sx = 1, sy = 1, tx = 0, ty = 0;
  bool quantised = doc.contains("transform");
  if (quantised) {
    const auto& tr = doc.at("transform");
    sx = tr.at("scale")[0].get<double>();
    sy = tr.at("scale")[1].get<double>();
    tx = tr.at("translate")[0].get<double>();
    ty = tr.at("translate")[1].get<double>();
  }
  for (const auto& arc : doc.at("arcs")) {
    Polyline line;
    // Deltas add up within one arc only, so the sums restart at zero here. With scale 0.01 and
    // translate -180, x values 100 and 5 give -179 and then -178.95.
    double x = 0, y = 0;
    for (const auto& p : arc) {
      if (quantised) {
        x += p[0].get<double>();
        y += p[1].get<double>();
        line.push_back({x * sx + tx, y * sy + ty});
      } else {
        line.push_back({p[0].get<double>(), p[1].get<double>()});
      }
    }
    t.arcs.push_back(std::move(line));
  }
  const json& obj = doc.at("objects").at(objectName);
  std::vector<json> geoms;
  if (obj.at("type") == "GeometryCollection") {
    for (const auto& g : obj.at("geometries")) geoms.push_back(g);
  } else {
    geoms.push_back(obj);
  }
  for (const auto& g : geoms) {
    TopoPolygonSet s;
    // A numeric id is kept as its JSON text, so 42 becomes "42".
    if (g.contains("id")) s.id = g["id"].is_string() ? g["id"].get<std::string>() : g["id"].dump();
    if (g.contains("properties") && g["properties"].contains("name"))
      s.name = g["properties"]["name"].get<std::string>();
    const std::string type = g.at("type").get<std::string>();
    if (type == "Polygon")
      s.polygons.push_back(Rings(g.at("arcs")));
    else if (type == "MultiPolygon")
      for (const auto& p : g.at("arcs")) s.polygons.push_back(Rings(p));
    else if (type != "null")
      throw std::runtime_error(path + ": unexpected geometry " + type);
    for (auto& poly : s.polygons)
      for (auto& ring : poly)
        for (int a : ring) {
          // The complement lets arc 0 be reversed too: -1 means arc 0 backwards, -3 means arc 2
          // backwards.
          int k = a >= 0 ? a : ~a;
          if (k >= static_cast<int>(t.arcs.size())) throw std::runtime_error(path + ": arc index out of range");
        }
    t.geometries.push_back(std::move(s));
  }
  return t;
}

Polyline RingPoints(const Topology& topo, const std::vector<int>& ring) {
  Polyline out;
  for (int a : ring) {
    const Polyline& arc = topo.arcs[a >= 0 ? a : ~a];
    Polyline part = arc;
    if (a < 0) part.assign(arc.rbegin(), arc.rend());
    // Consecutive arcs share their end point.
    size_t start = out.empty() ? 0 : 1;
    // Arcs A B C and C D A give A B C D A: the first arc is taken whole, later ones without their
    // first point. The min keeps an empty arc from moving the iterator past its end.
    out.insert(out.end(), part.begin() + static_cast<long>(std::min(start, part.size())), part.end());
  }
  return out;
}

}  // namespace geodata
