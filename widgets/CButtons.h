#pragma once
// The widget manager of a scene: owns every widget, hit-tests them front to back, raises the
// one under the pointer, routes the main window's mouse messages to it and draws all of them
// back to front after the globe. It is the scene's widget-manager part; whoever creates
// widgets gets it from the SceneContext and Adds them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/InputMessages.h"
#include "resources/Textures.h"
#include "scene/ScenePart.h"
#include "widgets/CButton.h"
#include "widgets/QuadIndexList.h"
#include "widgets/WindowPlacement.h"

class CButtons : public ScenePart {
 public:
  static constexpr const char* kTag = "savecbuttons";
  static constexpr int kCapacity = 50;
  static constexpr uint32_t kBlockSize = 160;
  // The popup's frame (Create arguments); its maxChars is the colour count.
  static constexpr float kPopupWidth = 9.0f;
  static constexpr float kPopupHeight = 15.0f;
  static constexpr uint32_t kPopupBackground = 0x9090A0F0;
  static constexpr uint32_t kPopupFrame = 0xFFA0FFFF;
  static constexpr uint32_t kPopupText = 0xFFFFFFFF;

  // Makes the colour popup for `colours` (count pointers: top, bottom, text and frame colour of
  // `target`): constructs it, calls Create(kTextStyle, kPopupWidth, kPopupHeight, 0.001, count,
  // kPopupBackground, kPopupFrame, kPopupText) and hands it the colours and target. The manager
  // sets its id and puts it in front.
  using PopupFactory =
      std::function<std::unique_ptr<CButton>(CButtons& manager, uint32_t* const* colours, int count, CButton* target)>;

  // Field of view, back-buffer size, font, run mode, device and host come from the context;
  // loads "pack\button.jpg" on the current device (absent: icons draw untextured).
  explicit CButtons(const SceneContext& context);
  ~CButtons() override;

  // ---- Registration. ----
  // Index in creation order, or -1 when full (the widget is then destroyed, never drawn).
  int Add(std::unique_ptr<CButton> widget);
  // Removes the first widget with that id, keeping the others' order, and destroys it.
  void Remove(int id);
  CButton* Find(int id) const;
  // Shows one icon of the 4 x 4 button atlas on the widget with that creation index.
  void SetIcon(int index, int column, int row);
  int Count() const { return int(created_.size()); }
  CButton* At(int creationIndex) const;       // creation order
  CButton* InZOrder(int index) const;         // 0 = front
  int ZIndexOf(const CButton* widget) const;  // -1 when not registered
  // Moves a registered widget to z-order index `index` (0 = front), shifting the others back.
  void MoveToZ(CButton* widget, int index);

  // ---- Input and drawing. ----
  // 1 when a widget was under the pointer or holds the capture.
  int RouteMouse(os::WindowHandle window, const os::InputMessage& input);
  void DrawAll(gfx::Device& device, float dt);
  void AnimateAll(float dt);
  void OpenColourPopup(uint32_t* const colours[4], int count, CButton* target);
  PopupFactory makeColourPopup;

  // ---- Placement. ----
  // The view in pixels and the units a pixel spans at distance 1.
  widgets::ViewMetrics View() const;
  // The pixels a widget covers at its target.
  widgets::PixelRect TargetRect(const CButton& widget) const;
  // A window being shown: moved (eased) to where it lies wholly in view, clear of the other
  // shown widgets, as near as its depth limits allow.
  void PlaceOpeningWindow(CButton* window);
  // After loading: shown windows that run off the view or cover an earlier shown window are
  // placed again, in creation order.
  void FitShownWindows();

  // ---- What widgets read. ----
  void GetPointer(float* x, float* y, float* unitsPerPixel) const;
  float PointerX() const { return pointerX_; }
  float PointerY() const { return pointerY_; }
  float UnitsPerPixel() const { return unitsPerPixel_; }
  // Device pixels per layout pixel (the scene context's UI scale; 1 when not given).
  float UiScale() const { return context_.uiScale > 0 ? context_.uiScale : 1.0f; }
  float ExtentX() const { return extentX_; }
  float ExtentY() const { return extentY_; }
  int HalfWidth() const { return halfWidth_; }
  int HalfHeight() const { return halfHeight_; }
  int CaptureIndex() const { return captureIndex_; }
  int HoverIndex() const { return hoverIndex_; }
  const QuadIndexList& Indices() const { return indices_; }
  void SetButtonTexture(TexturePtr texture) { buttonTexture_ = std::move(texture); }
  CFontTexture* Font() const { return context_.font; }
  gfx::Device* Device() const { return context_.device; }
  shell::RunMode RunMode() const { return context_.runMode; }
  ::MusicCommands* MusicCommands() const { return context_.musicCommands; }
  os::WindowSystem* Windows() const { return context_.host.windows; }
  // The frame statistics text (null when there is none).
  const std::string* FrameStats() const { return context_.host.frameStats; }
  CSettings* Settings() const { return context_.settings; }
  const SceneContext& Context() const { return context_; }

  // ---- ScenePart. ----
  void Draw(gfx::Device& device, float frameSeconds) override { DrawAll(device, frameSeconds); }
  os::LResult Input(gfx::WindowHandle window, const os::InputMessage& input) override {
    return RouteMouse(window, input);
  }
  // Closes the popup, then writes the tag, the 160-byte block and each widget's record in
  // creation order.
  void Save(record::Writer& w) override;
  // -1 foreign tag; 1 (nothing restored) when the block size differs; else restores widgets.
  record::Result Load(record::Bytes bytes) override;
  const char* Tag() const override { return kTag; }
  // 0 while a widget eases or its glow rises or fades; else the clock's next second, if it
  // shows the time.
  float SecondsUntilChange() const override;

 private:
  void RemoveAt(size_t creationIndex);
  // PlaceOpeningWindow, leaving the `ignored` widgets out of what it keeps clear of.
  void PlaceWindowBeside(CButton* window, const std::vector<const CButton*>& ignored);
  record::Result LoadWidgets(record::Bytes bytes);
  // A widget placed on a view of another size keeps its distance in layout pixels to the nearer
  // vertical and horizontal edge of the view (a resized window, another screen).
  struct SavedView {
    uint32_t width = 0, height = 0;  // zero: not kept (older files)
    float pixelsPerUnit = 0;
  };
  void KeepEdgeDistances(CButton& widget, const SavedView& saved);

  SceneContext context_;
  int halfWidth_ = 0;
  int halfHeight_ = 0;
  float unitsPerPixel_ = 0;
  float pointerX_ = 0;
  float pointerY_ = 0;
  float extentX_ = 0;
  float extentY_ = 0;
  int captureIndex_ = -1;
  int hoverIndex_ = -1;
  QuadIndexList indices_;
  std::vector<std::unique_ptr<CButton>> created_;  // creation order (save order); owns them
  std::vector<CButton*> zOrder_;                   // index 0 = front
  TexturePtr buttonTexture_;
  // The widget the open popup edits, so removing it closes the popup first.
  CButton* popupTarget_ = nullptr;
  // Widgets removed while a message is routed to them die after the message.
  std::vector<std::unique_ptr<CButton>> removed_;
  int routing_ = 0;
};

namespace widgets {
// The scene root's widget-manager factory.
ScenePartFactories::WidgetManager MakeWidgetManagerPart(const SceneContext& context);
}  // namespace widgets
