// Widgets drawn by the OpenGL backend under a private Xvfb at 1024 x 768, compared with
// reference pictures (downscaled, with a tolerance for rasterizer differences).
// VELDARIS_UPDATE_REFERENCES=1 rewrites the references. Each scene's full picture is written as
// widget-screenshots/<name>.png in the working folder.
//
// To add a scene: add a row to Scenes() with a name and a function that creates the widgets
// (and may point at or press them) on the WidgetGlScene it is given.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "GlTestDevice.h"
#include "ListTestData.h"
#include "Picture.h"
#include "TestButtonAtlas.h"
#include "globe/places/CButtonArry.h"
#include "resources/FontTexture.h"
#include "scene/MouseTracker.h"
#include "scene/SceneSwitches.h"
#include "shell/PngWriter.h"
#include "widgets/CButtonList.h"
#include "widgets/CButtons.h"
#include "widgets/ChangeColorList.h"
#include "widgets/TextList.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Downscale;
using testsupport::MatchReference;

constexpr uint32_t kWidth = 1024, kHeight = 768, kScale = 4;
constexpr uint32_t kBackground = 0xFF102040;  // a dark sky, so blending shows

// What a scene function builds on: the manager and helpers to make and touch widgets.
struct WidgetGlScene {
  CButtons& manager;

  // A text widget w x h with its top-left corner at (x, y), z from the eye.
  CButton* AddText(int id, const char* text, float x, float y, float z, float w, float h, uint32_t background,
                   uint32_t frame = 0xFFA0C0FF, uint32_t textColour = 0xFFFFFFFF, uint32_t options = 0) {
    auto widget = std::make_unique<CButton>(&manager);
    widget->Create(CButton::kTextStyle, w, h, 0.001f, 40, background, frame, textColour);
    widget->SetId(id);
    widget->PlaceAt(x, y, z);
    widget->SetText(text, options);
    CButton* raw = widget.get();
    return manager.Add(std::move(widget)) >= 0 ? raw : nullptr;
  }
  // An icon widget showing cell (column, row) of the button atlas.
  CButton* AddIcon(int id, int column, int row, float x, float y, float z, float size, uint32_t background) {
    auto widget = std::make_unique<CButton>(&manager);
    widget->Create(CButton::kIconStyle, size, size, 0.001f, 1, background, 0xFFFFFFFF, 0xFFFFFFFF);
    widget->SetId(id);
    widget->PlaceAt(x, y, z);
    CButton* raw = widget.get();
    const int index = manager.Add(std::move(widget));
    if (index < 0) return nullptr;
    manager.SetIcon(index, column, row);
    return raw;
  }
  // Sends a window message through the tracker and the manager, as the scene root does.
  void Send(uint32_t message, os::WParam wParam, int x, int y) {
    const os::LParam l = os::MakeLParam(x, y);
    MouseTracker().Update(os::DecodeInput(message, wParam, l));
    manager.RouteMouse(1, os::DecodeInput(message, wParam, l));
  }
  // The pixel over the middle of a widget.
  void CentreOf(const CButton& w, int* px, int* py) const {
    const float upp = manager.UnitsPerPixel();
    *px = int(std::lround((w.X() + w.Width() / 2) / w.Z() / upp + float(manager.HalfWidth())));
    *py = int(std::lround(float(manager.HalfHeight()) - (w.Y() - w.Height() / 2) / w.Z() / upp));
  }
  void PointAt(const CButton& w) {
    int x, y;
    CentreOf(w, &x, &y);
    Send(os::WM_MOUSEMOVE, 0, x, y);
  }
  void PressLeft(const CButton& w) {
    int x, y;
    CentreOf(w, &x, &y);
    Send(os::WM_MOUSEMOVE, 0, x, y);
    Send(os::WM_LBUTTONDOWN, os::MK_LBUTTON, x, y);
  }
};

struct NamedScene {
  const char* name;
  std::function<void(WidgetGlScene&)> build;
};

// The scenes; add yours here.
std::vector<NamedScene> Scenes() {
  return {
      {"buttons",
       [](WidgetGlScene& s) {
         const float z = 15;
         s.AddText(1, "Day/N", -8.5f, 5.5f, z, 3.0f, 1.0f, 0xC0304080);
         s.AddText(2, "Terr", -5.0f, 5.5f, z, 3.0f, 1.0f, 0xC0306030);
         CButton* hovered = s.AddText(3, "Center", -1.5f, 5.5f, z, 3.0f, 1.0f, 0xC0603030);
         // Between 1 and 1.8 widths: squeezed; past 1.8 widths: two half-height lines.
         s.AddText(4, "Squeezed text", 2.0f, 5.5f, z, 4.0f, 1.2f, 0xC0505050);
         s.AddText(7, "Broken in two lines", 5.0f, 2.5f, z, 3.5f, 1.2f, 0xC0505050);
         // Three lines, centred.
         s.AddText(5, "First\0Second line\0Third", -8.5f, 2.5f, z, 5.0f, 3.0f, 0xC0202020, 0xFFFFD080, 0xFFFFFF80,
                   3 | CButton::kCentreLines);
         CButton* gradient = s.AddText(6, "Gradient", -2.0f, 2.5f, z, 6.0f, 2.0f, 0xFF000000, 0xFF80FF80);
         gradient->SetGradient(0xF0F0A000, 0xF0200080);
         for (int i = 0; i < 4; ++i) s.AddIcon(10 + i, i, i, -8.0f + 2.5f * float(i), -2.0f, z, 2.0f, 0x80FFFFFF);
         // Further away: smaller on the screen.
         s.AddText(20, "Far away", 10.0f, -10.0f, 40, 8.0f, 2.0f, 0xC0404040);
         s.PointAt(*hovered);
       }},
      {"overlap_pressed",
       [](WidgetGlScene& s) {
         CButton* back = s.AddText(1, "Back", -4.0f, 3.0f, 15, 6.0f, 3.0f, 0xE0205020);
         CButton* front = s.AddText(2, "Front", -2.0f, 1.5f, 15, 6.0f, 3.0f, 0xE0502020);
         (void)back;
         // Pressing raises the widget and turns its glow to the pressed colour.
         s.PressLeft(*front);
       }},
      {"tool_bar",
       [](WidgetGlScene& s) {
         auto owned = std::make_unique<CButtonArry>(&s.manager);
         owned->Create(CButton::kTextStyle, 3.0f, 2.25f, 0.001f, 50, 0x9090A0F0, 0xFFA0FFFF, 0xFFFFFFFF);
         owned->SetId(261);
         // Nearest depth, so the buttons are large; a bar colour of its own shows the pressed ones.
         owned->PlaceAt(-1.0f, 2.3f, 5);
         owned->SetGradient(0xE0E08020, 0xE0E08020);
         CButtonArry* bar = owned.get();
         s.manager.Add(std::move(owned));
         bar->SetPressed(kToolDayNight, 1);
         bar->SetPressed(kToolBorders, 1);
         // A button moved out of the column, and the pointer over "Distance".
         bar->Child(kToolHelp)->PlaceAt(0.4f, -2.0f, 0);
         bar->ClampToView(s.manager.ExtentX(), s.manager.ExtentY());
         const CButton& distance = *bar->Child(kToolDistance);
         const float upp = s.manager.UnitsPerPixel();
         const float x = bar->X() + distance.X() + distance.Width() / 2;
         const float y = bar->Y() + distance.Y() - distance.Height() / 2;
         s.Send(os::WM_MOUSEMOVE, 0, int(std::lround(x / bar->Z() / upp + float(s.manager.HalfWidth()))),
                int(std::lround(float(s.manager.HalfHeight()) - y / bar->Z() / upp)));
       }},
      {"list_window",
       [](WidgetGlScene& s) {
         // A City-like list of 300 made-up places, sorted by name, scrolled by a row and a
         // half, with a marked row and the pointer over another.
         auto owned = std::make_unique<CButtonList>(&s.manager);
         owned->Create(CButton::kTextStyle, 25, 35, 0.001f, 50, 0x9090A0F0, 0xFFA0FFFF, 0xFFFFFFFF);
         owned->SetId(260);
         owned->PlaceAt(-12.5f, 17.5f, 50);
         CButtonList* list = owned.get();
         s.manager.Add(std::move(owned));
         static const char* const kCaptions[] = {"Rank",     "City",     "Country",   "Longitude",
                                                 "Latitude", "Altitude", "Population"};
         list->SetTitle("City List");
         list->SetHeader(kCaptions, 7);
         list->SetTable(listtest::MakePlaceTable(300, 7));
         list->Body()->SortBy(2);
         list->Body()->Scroll(0, 150, true);
         list->MarkRecord(list->Table()->RecordAt(6) + 1);
         const CBListDisplay& body = *list->Body();
         const float upp = s.manager.UnitsPerPixel();
         const float x = list->X() + body.X() + body.ColumnLeft(3) + 0.5f;
         const float y = list->Y() + body.Y() - 10.5f * body.RowPitch() + body.ScrollOffset();
         s.Send(os::WM_MOUSEMOVE, 0, int(std::lround(x / list->Z() / upp + float(s.manager.HalfWidth()))),
                int(std::lround(float(s.manager.HalfHeight()) - y / list->Z() / upp)));
       }},
      {"text_window",
       [](WidgetGlScene& s) {
         auto owned = std::make_unique<TextList>(&s.manager);
         owned->Create(CButton::kTextStyle, 20, 27, 0.001f, 50, 0x9090A0F0, 0xFFA0FFFF, 0xFFFFFFFF);
         owned->SetId(263);
         owned->PlaceAt(-10, 13.5f, 40);
         TextList* text = owned.get();
         s.manager.Add(std::move(owned));
         text->SetTitle("Aldoria");
         text->SetData("Background", 0, true);
         text->SetData(
             "Aldoria lies between the northern mountains and the inland sea. Its valleys were settled "
             "early, and the river towns grew rich on the salt trade long before the first roads "
             "crossed the passes.\r\nThe old capital keeps its walls; the new one grew by the "
             "harbour.\r\n",
             1, false);
         text->SetData("Overview", 0, false);
         text->SetData(
             "Population: about nine million. Languages: Aldorian, Belmarkish. A temperate climate with "
             "cold winters in the highlands and mild ones on the coast; a word far too long to fit on "
             "one line: Hochgebirgsflussschifffahrtsgesellschaftsverordnung.",
             1, false);
       }},
      {"colour_popup",
       [](WidgetGlScene& s) {
         // A right click on a widget opens the popup for its four colours; the frame's alpha
         // and the top colour's green were dragged down, and the widget shows it.
         CButton* target = s.AddText(1, "Colours", -9, 6, 30, 6, 2, 0xE0A04020, 0xFFFFE080);
         uint32_t* colours[4] = {target->ColourSlot(0), target->ColourSlot(1), target->ColourSlot(2),
                                 target->ColourSlot(3)};
         s.manager.OpenColourPopup(colours, 4, target);
         auto* popup = static_cast<ChangeColorList*>(s.manager.Find(kPopupId));
         const float upp = s.manager.UnitsPerPixel();
         auto pixel = [&](float x, float y, int* px, int* py) {
           *px = int(std::lround(x / popup->Z() / upp + float(s.manager.HalfWidth())));
           *py = int(std::lround(float(s.manager.HalfHeight()) - y / popup->Z() / upp));
         };
         // Drag the knobs of the top colour's green and the frame's alpha most of the way left.
         for (int i : {2, 12}) {
           const CBListDisplaySlider& slider = *popup->ChannelSlider(i);
           const CButton& knob = *slider.Knob();
           int px, py;
           pixel(popup->X() + slider.X() + knob.X() + knob.Width() / 2,
                 popup->Y() + slider.Y() + knob.Y() - knob.Width() / 2, &px, &py);
           const int dx = -int(0.6f * slider.Width() / popup->Z() / upp);
           s.Send(os::WM_MOUSEMOVE, 0, px, py);
           s.Send(os::WM_LBUTTONDOWN, os::MK_LBUTTON, px, py);
           for (int k = 1; k <= 4; ++k) s.Send(os::WM_MOUSEMOVE, os::MK_LBUTTON, px + dx * k / 4, py);
           s.Send(os::WM_LBUTTONUP, 0, px + dx, py);
         }
       }},
  };
}

// The GL device on a private display with the scene's font and a test button atlas.
class WidgetGlHarness {
 public:
  bool Start(std::string* why) {
    if (!gl_.Device()) return *why = gl_.Why(), false;
    font_ = std::make_unique<CFontTexture>("Arial", 25, 700, false, gl_.Device());
    return true;
  }

  // Builds a widget manager as the scene root does, lets `build` add widgets, draws enough
  // frames for glows to settle and returns the back buffer (0xAARRGGBB, top row first).
  std::vector<uint32_t> Render(const std::function<void(WidgetGlScene&)>& build) {
    scene::Switches() = {};
    MouseTracker().Reset();
    SceneContext context;
    context.device = gl_.Device();
    context.width = int(kWidth);
    context.height = int(kHeight);
    const float tanX = float(kWidth / 2) / float(kHeight);  // the scene root's view
    context.fieldOfView = 2 * std::atan(tanX);
    context.font = font_.get();
    CButtons manager(context);
    manager.SetButtonTexture(widgettest::MakeTestAtlas());
    WidgetGlScene scene{manager};
    build(scene);

    gfx::Device& device = *gl_.Device();
    const float n = 1, tanY = tanX * float(kHeight) / float(kWidth);
    device.SetTransform(gfx::TransformState::Projection,
                        MatrixPerspectiveOffCenterLH(-tanX * n, tanX * n, -tanY * n, tanY * n, n, 1000));
    device.SetTransform(gfx::TransformState::View, MatrixLookAtLH({0, 0, -200}, {0, 0, 0}, {0, 1, 0}));
    device.SetRenderState(gfx::RenderState::Lighting, 0);
    std::vector<uint32_t> pixels;
    for (int frame = 0; frame < 8; ++frame) {
      device.Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, kBackground, 1.0f, 0);
      device.BeginScene();
      manager.DrawAll(device, 0.05f);
      device.EndScene();
      pixels = gl_.ReadBackBuffer();
      device.Present();
    }
    MouseTracker().Reset();
    return pixels;
  }

 private:
  testsupport::GlTestDevice gl_{kWidth, kHeight, "widgets_gl_test"};
  std::unique_ptr<CFontTexture> font_;  // released before the device
};

TEST(WidgetGl, ScenesMatchReferences) {
  WidgetGlHarness harness;
  std::string why;
  if (!harness.Start(&why)) GTEST_SKIP() << why;
  const fs::path refDir = fs::path(VELDARIS_SOURCE_DIR) / "tests/widgets/reference";
  const fs::path outDir = fs::current_path() / "widget-screenshots";
  fs::create_directories(outDir);
  for (const NamedScene& s : Scenes()) {
    SCOPED_TRACE(s.name);
    const std::vector<uint32_t> pixels = harness.Render(s.build);
    ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight) << "the back buffer cannot be read";
    shell::WritePng((outDir / (std::string(s.name) + ".png")).string(), pixels.data(), kWidth, kHeight);
    const fs::path ref = refDir / (std::string(s.name) + ".ppm");
    EXPECT_EQ(MatchReference(Downscale(pixels, kWidth, kHeight, kScale), ref.string(), 3.0), "");
  }
}

}  // namespace
