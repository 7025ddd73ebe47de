// The default scene state: the scene record with the globe (the shipped camera view inside),
// widget manager and music panel records. A first start, or one after the state file was
// deleted, begins from here.
#include "DefaultSceneState.h"

#include <cmath>
#include <cstdint>

#include "resources/Record.h"

namespace {

// The shipped view: over the North Atlantic, looking at the Earth's centre, north up.
void WriteCamera(record::Writer& w) {
  const float eye[3] = {155.195f, 85.368f, 62.344f};
  const float up[3] = {-0.4218f, 0.8907f, -0.1695f};
  size_t start = w.Begin("saveccamera");
  for (float f : eye) w.F32(f);
  for (float f : eye) w.F32(-f);
  for (float f : up) w.F32(f);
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

// A text widget's record: where it eases to at start, its size and colours.
void WriteTextWidget(record::Writer& w, int32_t id, float x, float y, float z, float width, float height,
                     uint32_t background, uint32_t frame, uint32_t text, int maxChars) {
  size_t start = w.Begin("savecbutton");
  w.U32(0);
  w.I32(1);     // text style
  w.U32(0x03);  // visible, enabled
  w.I32(0);     // glow
  for (float f : {x, y, z, x, y, z, width, height}) w.F32(f);
  w.I32(1);  // animating
  w.I32(id);
  w.I32(0);
  for (uint32_t c : {background, background, text, frame}) w.U32(c);
  w.I32(0);
  w.I32(20);  // frame vertices
  w.I32(10);  // frame triangles
  w.I32(0);   // no text yet
  w.I32(4 * maxChars);
  w.Zeros(12);
  w.End(start);
}

// The tool bar at the left edge with "Day/N" and "Terr" pressed: day and night and the borders
// show from the first start (creating the bar releases every button).
void WriteToolBar(record::Writer& w) {
  constexpr int32_t kId = 261;
  constexpr int kButtons = 9;
  constexpr uint32_t kBackground = 0x9090A0F0, kFrame = 0xFFA0FFFF, kText = 0xFFFFFFFF;
  size_t start = w.Begin("savecbuttonarry");
  w.I32(kId);
  for (float f : {-12.0f, 8.5f, 30.0f}) w.F32(f);
  for (uint32_t c : {kBackground, kBackground, kText, kFrame}) w.U32(c);
  for (int i = 0; i < kButtons; ++i) w.I32(i == 2 || i == 3 ? 1 : 0);
  for (int i = 0; i < kButtons; ++i) {
    w.I32(kId);
    for (float f : {0.0f, -float(i) * 3.0f / kButtons, 0.0f}) w.F32(f);  // a column, one cell apart
    for (uint32_t c : {kBackground, kBackground, kText, kFrame}) w.U32(c);
  }
  w.End(start);
}

// The widgets in creation order up to the first window (later plain widgets would not find
// their records behind it): the pointer, country and place labels bottom left, the clock top
// right, then the tool bar.
void WriteWidgetManager(record::Writer& w) {
  size_t start = w.Begin("savecbuttons");
  w.U32(0);
  w.U32(160);  // block size
  w.Zeros(152);
  constexpr uint32_t kLabelFrame = 0xFFC0F0C0, kLabelText = 0xFF10F080;
  WriteTextWidget(w, 256, -6.0f, -3.7f, 15.0f, 2.7f, 0.25f, 0xC0C0C080, kLabelFrame, kLabelText, 80);
  WriteTextWidget(w, 257, -6.0f, -4.0f, 15.0f, 2.7f, 0.25f, 0xA080C0C0, kLabelFrame, kLabelText, 80);
  WriteTextWidget(w, 258, -6.0f, -4.3f, 15.0f, 2.7f, 0.25f, 0xC0C0C080, kLabelFrame, kLabelText, 80);
  WriteTextWidget(w, 259, 3.9f, 4.5f, 15.0f, 2.15f, 0.25f, 0xA050A0F0, 0xA0FFFF00, 0xFF80FFFF, 32);
  WriteToolBar(w);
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
