#pragma once
// The music player inside the scene: six transport buttons, the elapsed/total/number/title/
// clock texts, a progress marker and the two spectrum frames, all widgets of the scene's
// widget manager; the 3D spectrum bars drawn in those frames; and an invisible hot spot that
// bobs near the bottom left of the screen, whose left drag moves it, right drag changes its
// distance, and right click opens the player's popup menu. Without a player, or with the
// spectrum switched off, it draws nothing, takes no input and keeps its widgets hidden after
// loading its record.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "music/panel/SpectrumBars.h"
#include "music/player/MusicStatus.h"
#include "platform/os/System.h"
#include "platform/os/WindowSystem.h"
#include "scene/ScenePart.h"

class CButton;
class CButtons;

namespace music {

class PlayerPanel : public ScenePart {
 public:
  static constexpr const char* kTag = "savesoundvisual";
  static constexpr uint32_t kPayloadSize = 736;
  static constexpr uint32_t kRecordSize = 4 + 16 + kPayloadSize;  // 756

  // Widget ids, in creation order (the progress bar is made as 523, then renumbered).
  static constexpr int kElapsedId = 518;
  static constexpr int kTotalId = 519;
  static constexpr int kNumberId = 520;
  static constexpr int kTitleId = 521;
  static constexpr int kClockId = 522;
  static constexpr int kProgressId = 11;
  static constexpr int kWidgetCount = 14;

  // Popup menu commands.
  static constexpr uint32_t kMenuPrevious = 40082;
  static constexpr uint32_t kMenuPlay = 40083;
  static constexpr uint32_t kMenuPause = 40084;
  static constexpr uint32_t kMenuStop = 40085;
  static constexpr uint32_t kMenuNext = 40086;
  static constexpr uint32_t kMenuOpenFiles = 40087;
  static constexpr uint32_t kMenuShowButtons = 40088;
  static constexpr uint32_t kMenuHideButtons = 40089;

  // The layout floats of the record, by index.
  enum Layout { kBarSize = 0, kBarTop, kAnchorX, kAnchorY, kDistance, kDepthStep = 6, kLayoutCount = 11 };
  enum DragMode { kNoDrag = 0, kLeftDrag = 1, kRightDrag = 2 };

  // What the panel drives. Both empty: no player (nothing drawn, no input taken).
  struct Player {
    MusicCommands* commands = nullptr;
    // Refreshes a status copy from the engine (only its elapsed fields while the track and the
    // playlist stay the same).
    std::function<void(MusicStatus*)> status;
  };
  using TimeSource = std::function<void(os::SystemTime*)>;

  // Makes the 14 widgets in `manager` (none when it is null). Size, field of view and the
  // window layer (for the popup menu) come from the context.
  PlayerPanel(const SceneContext& context, CButtons* manager, bool spectrumOn, Player player,
              TimeSource clock = os::GetLocalTime);
  ~PlayerPanel() override;
  PlayerPanel(const PlayerPanel&) = delete;
  PlayerPanel& operator=(const PlayerPanel&) = delete;

  // ---- ScenePart. ----
  // Texts, spectrum, bob and bars; the widgets themselves are drawn by their manager.
  void Draw(gfx::Device& device, float frameSeconds) override;
  // 0 while the bars move; while only the elapsed time runs on, the rest of its second.
  float SecondsUntilChange() const override;
  os::LResult Input(gfx::WindowHandle window, const os::InputMessage& input) override;
  // A popup menu command (kMenu*), wherever the pointer is; false for other ids and without a
  // player.
  bool Command(gfx::WindowHandle window, uint32_t id) override;
  // The 756-byte record: only the size, the buttons flag and the layout floats carry meaning.
  void Save(record::Writer& w) override;
  // Restores the buttons flag and layout floats. A whole record, or a foreign one, then shows
  // the buttons exactly when the panel is active and reports -1 (so a hidden panel comes back
  // at the next start); a record whose length disagrees with what was read reports -2 and
  // leaves the widgets as they are.
  record::Result Load(record::Bytes bytes) override;
  const char* Tag() const override { return kTag; }

  // Sets or clears Enabled on all 14 widgets.
  void ShowButtons(bool show);
  // The popup menu's items for the current buttons flag.
  std::vector<os::MenuItem> MenuItems() const;

  // ---- State, for tests. ----
  bool Active() const { return spectrumOn_ && player_.commands && player_.status; }
  bool ButtonsShown() const { return buttonsShown_ != 0; }
  int Drag() const { return dragMode_; }
  int HitSlot() const { return hitSlot_; }
  float LayoutValue(int i) const { return layout_[size_t(i)]; }
  float ExtentA() const { return extentA_; }
  float ExtentB() const { return extentB_; }
  float Bob() const { return bob_; }
  float Tangent() const { return tangent_; }
  // The hot spot slot (1 or 2) under client pixel (x, y), or 0.
  int SlotAt(int x, int y) const;
  // True while a right button goes down over the hot spot of a working panel: the panel's own
  // widgets, which the widget manager asks first, then let the press through to the panel so
  // that its menu can be reached where a widget covers the hot spot.
  bool ClaimsPress() const;
  CButton* Widget(int creationIndex) const { return widgets_[size_t(creationIndex)]; }
  // What the five text widgets (elapsed, total, number, title, clock) were last given.
  const char* Text(int line) const { return texts_[size_t(line)].data(); }
  const SpectrumBars& Bars() const { return bars_; }

 private:
  void CreateWidgets();
  void UpdateTexts();
  void MoveProgressMarker(float elapsed, int totalSeconds);
  void SetWidgetText(int index, const char* text);
  void Recompute();
  void ClampAnchor();
  void ShowMenu(os::WindowHandle window);
  void Dragged(int dx, int dy);

  // What the panel's widgets ask about the hot spot; emptied when the panel goes, since the
  // widgets belong to the manager and may outlive it.
  struct HotSpotProbe {
    const PlayerPanel* panel = nullptr;
  };

  CButtons* manager_;
  os::WindowSystem* windows_;
  std::shared_ptr<HotSpotProbe> probe_ = std::make_shared<HotSpotProbe>();
  Player player_;
  TimeSource clock_;
  int spectrumOn_ = 0;
  int buttonsShown_ = 1;
  int dragMode_ = kNoDrag;
  int hitSlot_ = 0;
  int width_ = 0;
  int height_ = 0;
  float tangent_ = 0;
  float time_ = 0;
  static constexpr std::array<float, kLayoutCount> kDefaultLayout{1.0f,   1.0f, -25.0f, -30.0f, 70.0f, 1.0f,
                                                                  0.045f, 1.0f, 0.0f,   0.0f,   0.0f};
  std::array<float, kLayoutCount> layout_ = kDefaultLayout;
  float extentA_ = 0;
  float extentB_ = 0;
  float bob_ = 0;
  float bobStep_ = 1;  // +1 rising, -1 falling
  // The last pointer seen over the hot spot, in client pixels; non-mouse messages use it.
  int pointerX_ = 0;
  int pointerY_ = 0;
  bool moved_ = false;
  SpectrumBars bars_;
  std::array<CButton*, kWidgetCount> widgets_{};
  MusicStatus status_;
  // What the texts show: -1 until the first update of this panel.
  int shownSeconds_ = -1;
  int shownTrack_ = -1;
  int shownLength_ = -1;
  // Room for the longest text: a whole title.
  static constexpr size_t kTextSize = sizeof(MusicStatus::title) + 12;
  std::array<std::array<char, kTextSize>, 5> texts_{};
};

// The scene root's music-panel factory: the panel of the scene's widget manager for the
// scene's music player (a music::ScenePlayer, or none), whose "Open Files" then asks the
// host's window layer for the files.
std::unique_ptr<ScenePart> MakePlayerPanelPart(const SceneContext& context);

// The chooser the player's "Open Files" shows: "Open Audio File", MPEG audio streams or all
// files, several at once.
os::OpenFileRequest AudioFileRequest();

}  // namespace music
