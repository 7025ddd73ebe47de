// The scene record from arbitrary bytes, with a part present, one absent and one that nests.
#include <cstdint>
#include <memory>
#include <vector>

#include "scene/root/EarthSaver.h"

namespace {

// Writes a number and then a nested record with a float, so loading goes through a child record as
// well as plain fields. Save and Load must keep the same order.
class NestingPart : public ScenePart {
 public:
  explicit NestingPart(const char* tag) : tag_(tag) {}
  void Draw(gfx::Device&, float) override {}
  os::LResult Input(gfx::WindowHandle, const os::InputMessage&) override { return 0; }
  void Save(record::Writer& w) override {
    size_t start = w.Begin(tag_);
    w.U32(a_);
    size_t child = w.Begin("saveccamera");
    w.F32(b_);
    w.End(child);
    w.End(start);
  }
  record::Result Load(record::Bytes bytes) override {
    record::Reader r(bytes);
    if (!r.Enter(tag_)) return r.Mismatch();
    r.U32(&a_);
    record::Reader child(r.Child());
    // A child with another tag leaves b_ as it was; the result still comes from the outer record.
    if (child.Enter("saveccamera")) child.F32(&b_);
    return r.Finish();
  }
  const char* Tag() const override { return tag_; }

 private:
  const char* tag_;
  uint32_t a_ = 0;
  float b_ = 0;
};

// One scene serves every input, so state loaded from one input is still there for the next. No
// widget factory is set, which leaves that slot to keep and write back its stored record.
CEarthSaver& Scene() {
  static CEarthSaver* scene = [] {
    auto* setup = new SceneSetup;  // lives as long as the fuzzing process
    setup->factories.globe = [](const SceneContext&) { return std::make_unique<NestingPart>("savecglobe"); };
    setup->factories.musicPanel = [](const SceneContext&) { return std::make_unique<NestingPart>("savesoundvisual"); };
    return new CEarthSaver(nullptr, shell::RunMode::Saver, *setup);
  }();
  return *scene;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CEarthSaver& scene = Scene();
  scene.Load({data, size});
  record::Writer w(CEarthSaver::kStateBuffer);
  scene.Save(w);
  if (!w.Ok()) return 0;
  // What the scene writes it must read back whole.
  record::Result again = scene.Load({w.Data(), w.Size()});
  // Loading is not enough: a record that leaves bytes unread also traps, which the fuzzer reports
  // as a crash.
  if (again.status != record::kLoaded || again.consumed != w.Size()) __builtin_trap();
  return 0;
}
