// A music panel frame on the recording device: the panel's own step (texts, spectrum, bob,
// bars) with its widgets drawn, and the spectrum bars alone (the audible row read from the
// engine's ring, a new row every frame as while a stereo Layer III track plays; levels risen
// and fallen, bar tops written, both frames' bars drawn). Goals: under 0.5 ms of CPU per
// frame for the whole panel, and no heap allocation per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "bench/support/AllocationCounter.h"
#include "music/panel/PlayerPanel.h"
#include "music/panel/SpectrumBars.h"
#include "music/panel/SpectrumFrame.h"
#include "music/stages/SpectrumShared.h"
#include "tests/music/panel/IdleCommands.h"
#include "tests/widgets/WidgetTestScene.h"

namespace {

using Ring = veldaris::mpeg::SpectrumRing;

// Music-like rows: every band busy, louder in the low subbands, changing from row to row.
void FillRing(Ring& ring) {
  for (int r = 0; r < Ring::kRows; ++r)
    for (int j = 0; j < Ring::kValues; ++j)
      ring.values[r][j] = 40000.0f / float(1 + j % 32) * (1.0f + 0.5f * std::sin(float(r * 7 + j)));
}

struct SpectrumScene : widgettest::Scene {
  SpectrumFrame* left = nullptr;
  SpectrumFrame* right = nullptr;
  music::SpectrumBars bars;
  Ring& ring = music::GlobalSpectrumRing();

  SpectrumScene() {
    device->SetRecordVertexData(false);
    left = AddFrame(SpectrumFrame::kSpectrumId, -4.0f);
    right = AddFrame(SpectrumFrame::kSpectrumBackId, 1.0f);
    FillRing(ring);
    music::SpectrumLatency().store(40);
  }
  ~SpectrumScene() { ring.Clear(); }

  SpectrumFrame* AddFrame(int id, float x) {
    auto frame = std::make_unique<SpectrumFrame>(manager.get());
    frame->Create(CButton::kTextStyle, 3.0f, 0.75f, 0.005f, 50, 0x508080FF, 0xFFF0F0A0, 0xFFFFFF80);
    frame->SetId(id);
    frame->PlaceAt(x, -3.0f, 20.0f);
    frame->SetBits(kVisibleEnabled);
    SpectrumFrame* raw = frame.get();
    return manager->Add(std::move(frame)) >= 0 ? raw : nullptr;
  }

  // One frame at 60 Hz: the decoder has moved on by about two granules.
  void Frame(int i) {
    ring.rowIndex = (i * 2) % Ring::kRows;
    bars.Advance(1.0f / 60, ring, music::SpectrumLatency().load(std::memory_order_relaxed));
    bars.Draw(*device, left, right);
    device->ClearRecords();
  }
};

void BmSpectrumFrame(benchmark::State& state) {
  SpectrumScene scene;
  int frame = 0;
  for (int i = 0; i < 100; ++i) scene.Frame(frame++);
  benchsupport::RunFramesCountingAllocations(state, [&] { scene.Frame(frame++); });
  scene.bars.Draw(*scene.device, scene.left, scene.right);
  state.counters["draws_per_frame"] = double(scene.device->Draws().size());
  state.counters["bars_drawn"] = double(scene.bars.LeftCount() + scene.bars.RightCount());
}
BENCHMARK(BmSpectrumFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The whole panel as the scene root renders it: the panel's step (texts, spectrum, bob, bars)
// and then its 14 widgets drawn by the manager. The status block reports a new elapsed second
// every frame, so the texts are laid out again each time (while playing they change once a
// second); the track changes every 100 frames.
struct PanelScene : widgettest::Scene {
  musictest::IdleCommands transport;  // the benchmark only renders
  std::unique_ptr<music::PlayerPanel> panel;
  Ring& ring = music::GlobalSpectrumRing();
  int frame = 0;

  PanelScene() {
    device->SetRecordVertexData(false);
    FillRing(ring);
    const SceneContext context = manager->Context();
    music::PlayerPanel::Player player;
    player.commands = &transport;
    player.status = [this](music::MusicStatus* s) {
      const int track = 1 + frame / 100;
      s->playlistLength = 99;
      s->trackNumber = track;
      s->totalSeconds = 245;
      s->totalMinutes = 4;
      s->totalSecs = 5;
      std::snprintf(s->title, sizeof s->title, "/home/user/Music/Album %d/%02d Some rather long title.mp3", track,
                    track);
      s->elapsedTotal = float(frame % 245);
      s->elapsedMinutes = (frame % 245) / 60;
      s->elapsedSeconds = (frame % 245) % 60;
    };
    panel = std::make_unique<music::PlayerPanel>(context, manager.get(), true, player);
    panel->ShowButtons(true);
  }
  ~PanelScene() {
    panel.reset();
    ring.Clear();
  }

  void Frame() {
    ring.rowIndex = (frame * 2) % Ring::kRows;
    panel->Draw(*device, 1.0f / 60);
    manager->DrawAll(*device, 1.0f / 60);
    device->ClearRecords();
    ++frame;
  }
};

void BmPanelFrame(benchmark::State& state) {
  PanelScene scene;
  for (int i = 0; i < 100; ++i) scene.Frame();
  benchsupport::RunFramesCountingAllocations(state, [&] { scene.Frame(); });
  scene.panel->Draw(*scene.device, 1.0f / 60);
  scene.manager->DrawAll(*scene.device, 1.0f / 60);
  state.counters["draws_per_frame"] = double(scene.device->Draws().size());
}
BENCHMARK(BmPanelFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
