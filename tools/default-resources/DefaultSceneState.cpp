// The default scene state: the scene record with the globe (the shipped camera view inside),
// widget manager and music panel records. A first start, or one after the state file was
// deleted, begins from here.
#include "DefaultSceneState.h"

#include <cmath>
#include <cstdint>

#include "globe/camera/StartView.h"
#include "resources/Record.h"

namespace {

// The shipped view.
void WriteCamera(record::Writer& w) {
  size_t start = w.Begin("saveccamera");
  for (float f : camera::kStartEye) w.F32(f);
  for (float f : camera::kStartEye) w.F32(-f);
  for (float f : camera::kStartUp) w.F32(f);
  w.End(start);
}

// The place layer: nothing selected, no focus, the eight-pointed star it draws with.
void WritePlaces(record::Writer& w) {
  size_t start = w.Begin("saveccity");
  w.I32(0);     // selection count
  w.Zeros(64);  // selected places
  w.I32(0);     // focus place
  w.I32(-1);    // hovered place
  w.I32(0);     // selected country
  w.I32(-1);    // hovered country
  w.Zeros(64);  // star phases
  w.F32(0);     // star clock
  w.Zeros(64);  // reserved
  auto vertex = [&](float y, float z, uint32_t colour, float u, float v) {
    for (float f : {0.0f, y, z}) w.F32(f);
    w.U32(colour);
    w.F32(u);
    w.F32(v);
  };
  vertex(0, 0, 0xFFFFFFFF, 0.5f, 0.5f);
  for (int k = 0; k <= 8; ++k) {
    const double a = k * 3.14159265358979 / 4, r = k % 2 ? 2 : 10;
    vertex(float(std::sin(a) * r), float(-std::cos(a) * r), 0xFFFFC0C0, float(0.5 + 0.5 * std::cos(a)),
           float(0.5 + 0.5 * std::sin(a)));
  }
  w.End(start);
}

void WriteGlobe(record::Writer& w) {
  size_t start = w.Begin("savecglobe");
  WriteCamera(w);
  WritePlaces(w);
  w.End(start);
}

// The widget manager's block only: the place layer lays its labels, clock and tool bar out for
// the view's size when it creates them, and no record here moves them.
void WriteWidgetManager(record::Writer& w) {
  size_t start = w.Begin("savecbuttons");
  w.U32(0);
  w.U32(160);  // block size
  w.Zeros(152);
  w.End(start);
}

void WriteMusicPanel(record::Writer& w) {
  size_t start = w.Begin("savesoundvisual");
  w.U32(0);
  w.U32(736);  // payload size
  w.U32(0);
  w.U32(0);  // player buttons hidden
  w.Zeros(40);
  // Layout: bar size, bar top, anchor x, anchor y, anchor distance, then six stored values.
  const float layout[11] = {1.0f, 1.0f, -25.0f, -30.0f, 70.0f, 1.0f, 0.045f, 1.0f, 0.0f, 0.0f, 0.0f};
  for (float f : layout) w.F32(f);
  w.Zeros(736 - 100);
  w.End(start);
}

}  // namespace

std::vector<unsigned char> BuildDefaultSceneStateFile() {
  record::Writer w(65536);
  w.U32(0);
  w.U32(0);  // file length, patched below
  size_t start = w.Begin("savecearthsaver");
  WriteGlobe(w);
  WriteWidgetManager(w);
  WriteMusicPanel(w);
  w.End(start);
  if (!w.Ok()) return {};
  w.PatchU32(4, uint32_t(w.Size()));
  return w.Take();
}
