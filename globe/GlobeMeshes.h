#pragma once
// The meshes of the globe and around it: sphere patches, grid ribbons and rings, discs (glow,
// sky mask, eclipse shadow) and the halo; drawn from memory with DrawMesh.
#include <cstdint>
#include <vector>

#include "globe/GlobeVertices.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/math/Math3D.h"

namespace globe {

template <typename Vertex>
struct Mesh {
  std::vector<Vertex> vertices;
  std::vector<uint16_t> indices;
  uint32_t TriangleCount() const { return static_cast<uint32_t>(indices.size() / 3); }
};

// Rows x columns patches of quads x quads cells on a sphere; polar angles are counted from
// the south pole. Vertices run patch row by patch row ((n + 1)^2 per patch, one column of
// patches); indices of each patch row are local to its own vertices. With columns > 1 the
// patch covers 2 pi / columns of azimuth and is meant to be drawn once per column.
Mesh<LitVertex> SpherePatches(float radius, int columns, int rows, int quads);
Mesh<ColorTexVertex> SpherePatchesColorTex(float radius, int columns, int rows, int quads, uint32_t diffuse);

// Same triangles with the opposite winding (seen from the other side).
void ReverseWinding(std::vector<uint16_t>& indices);
// A copy with normals negated and windings reversed, for the far side of the grid.
Mesh<LitVertex> FarSideCopy(const Mesh<LitVertex>& mesh);

// A ribbon of width w along the meridian of longitude 0 from pole to pole.
Mesh<LitVertex> MeridianRibbon(float radius, float width, int steps, uint32_t colour);
// Bands - 1 rings every pi / bands of polar angle; the equator ring is pale yellow.
Mesh<LitVertex> ParallelRings(float radius, float width, int segments, int bands, uint32_t colour);
// `count` copies of a mesh turned about y by -k x 2 pi / count (k = 0..count-1), in one mesh.
Mesh<LitVertex> TurnedCopies(const Mesh<LitVertex>& mesh, int count);
// A closed fan of `segments` triangles in the z = 0 plane, one colour.
Mesh<ColorVertex> FanDisc(float radius, int segments, uint32_t colour);
// A fan of `segments` triangles in the z = 0 plane, centre alpha truncate(fraction x 255.5).
Mesh<ColorVertex> GlowDisc(float radius, float fraction, int segments);
// A shadow disc in the plane x = 0 in 32 steps: `shade` out to radius `inner`, fading to clear
// at `outer`.
Mesh<ColorVertex> ShadowDisc(float inner, float outer, uint32_t shade);

// The halo: a centre and `rings` rings of `steps` vertices each in the z = 0 plane, the centre
// fan's indices first. ShapeHalo places its vertices for a camera at `distance` from the centre
// of a globe of `radius`: rings on the silhouettes of shells just inside it, then a bright rim.
Mesh<LitVertex> HaloMesh(int steps, int rings);
void ShapeHalo(Mesh<LitVertex>& halo, int steps, int rings, float radius, float distance);

// Turns a mesh lying in the plane z = 0 so that its -z side faces a camera at `eye` (looking at
// the origin).
Matrix4 FacingCamera(const Vector3& eye);

template <typename Vertex>
void DrawMesh(gfx::Device* device, const Mesh<Vertex>& mesh) {
  device->DrawIndexedPrimitiveUP(gfx::PrimitiveType::TriangleList, 0, uint32_t(mesh.vertices.size()),
                                 mesh.TriangleCount(), mesh.indices.data(), gfx::Format::Index16, mesh.vertices.data(),
                                 sizeof(Vertex));
}

}  // namespace globe
