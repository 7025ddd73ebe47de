#include "music/panel/PlayerPanel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "music/panel/SpectrumFrame.h"
#include "music/stages/SpectrumShared.h"
#include "platform/os/InputMessages.h"
#include "scene/MouseTracker.h"
#include "scene/MusicCommands.h"
#include "widgets/CButtons.h"

namespace music {
namespace {

constexpr float kSpare = 0.005f;
constexpr int kMaxChars = 50;
constexpr float kButtonWidth = 0.5f, kButtonHeight = 0.25f;
constexpr float kTextWidth = 1.6f, kTextHeight = 0.25f;
constexpr float kFrameWidth = 3.0f, kFrameHeight = 0.75f;
constexpr uint32_t kButtonBackground = 0x90808080, kButtonFrame = 0xFFA0A0A0, kButtonText = 0xFF80FFFF;
constexpr uint32_t kTextBackgroundA = 0xC0C0C080, kTextBackgroundB = 0xA080C0C0;
constexpr uint32_t kTextFrame = 0xFFF0F0A0, kTextText = 0xFFFFFF80;
constexpr uint32_t kSpectrumBackground = 0x508080FF;
constexpr float kBobLimit = 2.0f;
constexpr float kMinDistance = 10.0f;
// What a stored record may ask for: far beyond any drag, well inside int pixel arithmetic.
constexpr float kMaxDistance = 1.0e6f;
constexpr float kMinBarSize = 0.1f, kMaxBarSize = 10.0f;
// The marker runs over this share of the progress bar during a track, 0.05 wide.
constexpr float kProgressRun = 0.915f;
constexpr float kMarkerWidth = 0.05f;

// Where the widgets stand until the user moves them: a block at the bottom left (the texts
// over the marker, the spectrum frames beside them, the transport row under both), at a depth
// where their small sizes stay readable and the block fits the view's width.
constexpr float kDepth = 8.0f;
constexpr float kMargin = 0.2f;
constexpr float kRowStep = 0.3f;
constexpr float kColumnGap = 0.3f;
constexpr float kButtonStep = kButtonWidth + 0.06f;
constexpr float kBlockWidth = kTextWidth + kColumnGap + 2 * kFrameWidth + 0.1f;

constexpr const char* kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The progress bar: a text widget without text whose frame has a fifth quad, the marker, kept
// in the first four text vertices (which follow the frame in the vertex block).
class ProgressBar : public CButton {
 public:
  using CButton::CButton;

  void Create(int style, float width, float height, float spare, int maxChars, uint32_t background, uint32_t frame,
              uint32_t text) override {
    CButton::Create(style, width, height, spare, maxChars, background, frame, text);
    frameVertexCount_ = kFrameVertices + 4;
    frameTriangleCount_ = kFrameTriangles + 2;
    textVertexCount_ = 0;
  }

  void Draw(gfx::Device& device, gfx::Texture*, const Matrix4& inverseView, float dt) override {
    if (!Shown() || !vertices_) return;
    device.SetTexture(0, nullptr);
    device.SetTransform(gfx::TransformState::World, MatrixTranslation(x_, y_, z_) * inverseView);
    DrawQuads(device, vertices_.get(), std::min(frameVertexCount_, kFrameVertices + textVertexCapacity_) / 4);
    if ((state_ & kHover) || glowLevel_ != 0) DrawGlow(device, dt);
  }
};

// A panel widget that gives way to the panel's hot spot when the panel claims a press there.
template <class Base>
class PanelWidget : public Base {
 public:
  PanelWidget(CButtons* manager, std::function<bool()> yields) : Base(manager), yields_(std::move(yields)) {}

  int HitTest(float px, float py) override {
    if (yields_ && yields_()) {
      this->ClearBits(kHover);
      return 0;
    }
    return Base::HitTest(px, py);
  }

 private:
  std::function<bool()> yields_;
};

struct WidgetPlan {
  int id;
  int kind;  // 0 transport button, 1 text, 2 progress bar, 3 spectrum frame
  int column, row;
  uint32_t background;
};

constexpr WidgetPlan kWidgets[PlayerPanel::kWidgetCount] = {
    {PlayerCommandButton::kPrevious, 0, 0, 0, kButtonBackground},
    {PlayerCommandButton::kPlay, 0, 1, 0, kButtonBackground},
    {PlayerCommandButton::kPause, 0, 2, 0, kButtonBackground},
    {PlayerCommandButton::kStop, 0, 3, 0, kButtonBackground},
    {PlayerCommandButton::kNext, 0, 0, 1, kButtonBackground},
    {PlayerCommandButton::kOpenFiles, 0, 1, 1, kButtonBackground},
    {PlayerPanel::kElapsedId, 1, 0, 0, kTextBackgroundA},
    {PlayerPanel::kTotalId, 1, 0, 1, kTextBackgroundB},
    {PlayerPanel::kNumberId, 1, 0, 2, kTextBackgroundA},
    {PlayerPanel::kTitleId, 1, 0, 3, kTextBackgroundB},
    {PlayerPanel::kClockId, 1, 0, 4, kTextBackgroundA},
    {523, 2, 0, 5, kTextBackgroundB},
    {SpectrumFrame::kSpectrumId, 3, 0, 0, kSpectrumBackground},
    {SpectrumFrame::kSpectrumBackId, 3, 1, 0, kSpectrumBackground},
};

}  // namespace

PlayerPanel::PlayerPanel(const SceneContext& context, CButtons* manager, bool spectrumOn, Player player,
                         TimeSource clock)
    : manager_(manager),
      windows_(context.host.windows),
      player_(std::move(player)),
      clock_(std::move(clock)),
      spectrumOn_(spectrumOn ? 1 : 0),
      width_(context.width),
      height_(context.height) {
  const float half = context.fieldOfView / 2;
  if (half >= 0.01f)
    tangent_ = std::tan(half);
  else if (std::min(width_, height_) > 0)
    tangent_ = float(width_ / 2) / float(std::min(width_, height_));
  Recompute();
  ClampAnchor();
  bars_.Build(layout_[kBarSize]);
  CreateWidgets();
}

PlayerPanel::~PlayerPanel() { probe_->panel = nullptr; }

void PlayerPanel::CreateWidgets() {
  if (!manager_) return;
  const float ex = manager_->ExtentX(), ey = manager_->ExtentY();
  const float depth = ex > 0 ? std::max(kDepth, (kBlockWidth + 2 * kMargin) / (2 * ex)) : kDepth;
  const float left = -ex * depth + kMargin;
  const float buttonTop = -ey * depth + kMargin + kButtonHeight;
  const float textTop = buttonTop + 6 * kRowStep;  // the marker's row just above the buttons
  const float frameSize = layout_[kBarSize];
  // The frames' bottoms in line with the marker's.
  const float frameTop = buttonTop + kRowStep - kTextHeight + kFrameHeight * frameSize;
  probe_->panel = this;
  std::weak_ptr<HotSpotProbe> probe = probe_;
  auto yields = [probe] {
    const std::shared_ptr<HotSpotProbe> p = probe.lock();
    return p && p->panel && p->panel->ClaimsPress();
  };
  for (int i = 0; i < kWidgetCount; ++i) {
    const WidgetPlan& plan = kWidgets[i];
    std::unique_ptr<CButton> widget;
    switch (plan.kind) {
      case 0:
        widget = std::make_unique<PanelWidget<PlayerCommandButton>>(manager_, yields);
        widget->Create(CButton::kIconStyle, kButtonWidth, kButtonHeight, kSpare, kMaxChars, plan.background,
                       kButtonFrame, kButtonText);
        widget->PlaceAt(left + float(i) * kButtonStep, buttonTop, depth);
        break;
      case 1:
      case 2:
        if (plan.kind == 1)
          widget = std::make_unique<PanelWidget<CButton>>(manager_, yields);
        else
          widget = std::make_unique<PanelWidget<ProgressBar>>(manager_, yields);
        widget->Create(CButton::kTextStyle, kTextWidth, kTextHeight, kSpare, kMaxChars, plan.background, kTextFrame,
                       kTextText);
        widget->PlaceAt(left, textTop - float(plan.row) * kRowStep, depth);
        break;
      default:
        widget = std::make_unique<PanelWidget<SpectrumFrame>>(manager_, yields);
        widget->Create(CButton::kTextStyle, kFrameWidth * frameSize, kFrameHeight * frameSize, kSpare, kMaxChars,
                       plan.background, kTextFrame, kTextText);
        widget->PlaceAt(left + kTextWidth + kColumnGap + float(plan.column) * (kFrameWidth + 0.1f) * frameSize,
                        frameTop, depth);
        break;
    }
    widget->SetId(plan.id);
    CButton* raw = widget.get();
    const int index = manager_->Add(std::move(widget));
    if (index < 0) continue;  // a full manager: the widget is gone
    if (plan.kind == 0) manager_->SetIcon(index, plan.column, plan.row);
    // The progress bar keeps the slot it was made in under the id the labels leave free.
    if (plan.kind == 2) raw->SetId(kProgressId);
    widgets_[size_t(i)] = raw;
  }
}

void PlayerPanel::Recompute() {
  extentA_ = tangent_ * layout_[kDistance];
  extentB_ = width_ > 0 ? extentA_ * float(height_) / float(width_) - 2.0f : 0.0f;
}

void PlayerPanel::ClampAnchor() {
  // std::clamp needs lo <= hi; a tiny screen can make b negative.
  auto clampTo = [](float v, float limit) { return std::max(-std::fabs(limit), std::min(v, std::fabs(limit))); };
  layout_[kAnchorY] = clampTo(layout_[kAnchorY], extentB_);
  layout_[kAnchorX] = clampTo(layout_[kAnchorX], extentA_);
}

void PlayerPanel::ShowButtons(bool show) {
  buttonsShown_ = show ? 1 : 0;
  for (CButton* w : widgets_) {
    if (!w) continue;
    if (show)
      w->SetBits(kEnabled);
    else
      w->ClearBits(kEnabled);
  }
}

void PlayerPanel::Draw(gfx::Device& device, float frameSeconds) {
  if (!Active()) return;
  UpdateTexts();
  time_ += frameSeconds;
  bars_.Advance(frameSeconds, GlobalSpectrumRing(), SpectrumLatency().load(std::memory_order_relaxed));
  bob_ += bobStep_ * frameSeconds / 2;
  // It turns on reaching a limit, clamped to it when it went past.
  if (bob_ >= kBobLimit) {
    bob_ = kBobLimit;
    bobStep_ = -1;
  } else if (bob_ <= -kBobLimit) {
    bob_ = -kBobLimit;
    bobStep_ = 1;
  }
  bars_.Draw(device, widgets_[12], widgets_[13]);
}

float PlayerPanel::SecondsUntilChange() const {
  if (!Active()) return kStill;
  if (!bars_.Settled(GlobalSpectrumRing(), SpectrumLatency().load(std::memory_order_relaxed))) return 0.0f;
  // A stream that writes no spectrum still counts its seconds.
  MusicStatus now = status_;
  player_.status(&now);
  if (now.elapsedTotal == status_.elapsedTotal && now.elapsedSeconds == shownSeconds_) return kStill;
  if (now.elapsedSeconds != shownSeconds_) return 0.0f;
  const float rest = std::ceil(now.elapsedTotal) - now.elapsedTotal;
  return rest > 0.0f ? rest : 1.0f;
}

void PlayerPanel::SetWidgetText(int index, const char* text) {
  std::array<char, kTextSize>& kept = texts_[size_t(index - 6)];
  std::snprintf(kept.data(), kept.size(), "%s", text);
  if (CButton* w = widgets_[size_t(index)]) w->SetText(text, 0);
}

void PlayerPanel::MoveProgressMarker(float elapsed, int totalSeconds) {
  CButton* bar = widgets_[11];
  if (!bar || bar->TextVertexCapacity() < 4) return;
  const float x = bar->Width() * elapsed * kProgressRun / (float(totalSeconds) + 0.001f);
  WidgetVertex* v = bar->TextVertices();
  v[0].x = x;
  v[1].x = x;
  v[2].x = x + kMarkerWidth;
  v[3].x = x + kMarkerWidth;
}

void PlayerPanel::UpdateTexts() {
  player_.status(&status_);
  char text[kTextSize];
  // The track's texts follow the track as soon as it starts: tracks of one length have the same
  // frame count, and a new playlist starts again at number 1.
  char title[sizeof status_.title + 1] = {};
  std::copy(std::begin(status_.title), std::end(status_.title), title);
  if (status_.trackNumber != shownTrack_ || status_.playlistLength != shownLength_ ||
      std::strcmp(title, Text(3)) != 0) {
    shownTrack_ = status_.trackNumber;
    shownLength_ = status_.playlistLength;
    std::snprintf(text, sizeof text, "Total time %d:%d:%d", int(status_.totalHours), int(status_.totalMinutes),
                  int(status_.totalSecs));
    SetWidgetText(7, text);
    std::snprintf(text, sizeof text, "Number %d of %d", int(status_.trackNumber), int(status_.playlistLength));
    SetWidgetText(8, text);
    SetWidgetText(9, title);
  }
  // Paused or stopped playback leaves the other texts as they are, the clock included.
  if (status_.elapsedSeconds == shownSeconds_) return;
  shownSeconds_ = status_.elapsedSeconds;
  std::snprintf(text, sizeof text, "Elapsed %d:%d:%d", int(status_.elapsedHours), int(status_.elapsedMinutes),
                int(status_.elapsedSeconds));
  SetWidgetText(6, text);
  MoveProgressMarker(status_.elapsedTotal, status_.totalSeconds);
  os::SystemTime now;
  clock_(&now);
  std::snprintf(text, sizeof text, "%d:%d:%d %s,%d-%d-%d", int(now.hour), int(now.minute), int(now.second),
                kWeekdays[now.dayOfWeek % 7], int(now.year), int(now.month), int(now.day));
  SetWidgetText(10, text);
}

int PlayerPanel::SlotAt(int x, int y) const {
  if (width_ <= 0 || tangent_ <= 0 || layout_[kDistance] <= 0) return 0;
  // The anchor projected to pixels from the screen centre, truncated as the hit test always
  // has been.
  const float k = 1.0f / (layout_[kDistance] * tangent_);
  const int e = width_ / 2;
  int x0 = int(float(e) * layout_[kAnchorX] * k);
  const int l = x0 - int(float(e) * (layout_[kAnchorX] - 2 * layout_[kBarSize] / 32) * k);
  const int m = std::max(l / 2, 10);
  x0 += l / 4;
  const int o = 5 - int(float(e) * (bob_ + layout_[kAnchorY]) * k);
  const int dx = x - width_ / 2, dy = y - height_ / 2;
  if (!(o - 55 < dy && dy < o)) return 0;
  if (x0 - m <= dx && dx < x0) return 1;
  if (x0 - 2 * m <= dx && dx < x0 - m) return 2;
  return 0;
}

bool PlayerPanel::ClaimsPress() const {
  const CMouseTracker& tracker = MouseTracker();
  // The tracker has already seen the message the manager is routing.
  const bool rightPress = (tracker.flags & CMouseTracker::kRightDown) && !(tracker.flags & CMouseTracker::kLeftDown);
  return rightPress && Active() && SlotAt(int(tracker.x), int(tracker.y)) != 0;
}

void PlayerPanel::Dragged(int dx, int dy) {
  const float s = width_ > 1 ? tangent_ * layout_[kDistance] / float(width_ / 2) : 0.0f;
  if (dragMode_ == kLeftDrag) {
    layout_[kAnchorX] += float(dx) * s;
    layout_[kAnchorY] -= float(dy) * s;
  } else if (dragMode_ == kRightDrag) {
    layout_[kDepthStep] -= float(dx) * s * 0.1f;
    layout_[kDistance] = std::max(layout_[kDistance] - float(dy) * s, kMinDistance);
    Recompute();
  }
  ClampAnchor();
}

os::LResult PlayerPanel::Input(gfx::WindowHandle window, const os::InputMessage& input) {
  // Keys belong to the scene wherever the pointer rests: the hot spot is invisible, and a key
  // taken there would make Escape or the find box stop working for no reason a person sees.
  if (!Active() || input.IsKeyboard()) return 0;
  // The wheel reports screen coordinates; it leaves the remembered pointer alone.
  if (input.IsMouse() && input.kind != os::InputKind::Wheel) {
    pointerX_ = input.x;
    pointerY_ = input.y;
  }
  const int slot = SlotAt(pointerX_, pointerY_);
  hitSlot_ = hitSlot_ < 0 ? 0 : slot;
  if (dragMode_ == kNoDrag && slot == 0) return 0;
  switch (input.kind) {
    case os::InputKind::MouseMove: {
      const CMouseTracker& tracker = MouseTracker();
      if (tracker.dx != 0 || tracker.dy != 0) moved_ = true;
      Dragged(tracker.dx, tracker.dy);
      return 1;
    }
    case os::InputKind::ButtonDown:
      if (input.button == os::MouseButton::Left) {
        dragMode_ = kLeftDrag;
        moved_ = false;
      } else if (input.button == os::MouseButton::Right) {
        dragMode_ = kRightDrag;
        moved_ = false;
      }
      return 1;
    case os::InputKind::ButtonUp:
      if (input.button == os::MouseButton::Left) {
        dragMode_ = kNoDrag;
      } else if (input.button == os::MouseButton::Right) {
        dragMode_ = kNoDrag;
        // A right drag moved the hot spot; only a click opens the menu.
        if (!moved_) {
          hitSlot_ = -1;
          ShowMenu(window);
        }
      }
      return 1;
    default:
      return 1;
  }
}

std::vector<os::MenuItem> PlayerPanel::MenuItems() const {
  auto item = [](uint32_t id, const char* text) {
    os::MenuItem m;
    m.commandId = id;
    m.text = text;
    return m;
  };
  std::vector<os::MenuItem> items = {
      item(kMenuPrevious, "Previous"), item(kMenuPlay, "Play"), item(kMenuPause, "Pause"),
      item(kMenuStop, "Stop"),         item(kMenuNext, "Next"), item(kMenuOpenFiles, "Open Files"),
  };
  items.push_back(buttonsShown_ ? item(kMenuHideButtons, "Hide Player Buttons")
                                : item(kMenuShowButtons, "Display Player Buttons"));
  return items;
}

void PlayerPanel::ShowMenu(os::WindowHandle window) {
  if (!windows_) return;
  const uint32_t id = windows_->TrackPopupMenu(MenuItems(), window, windows_->GetCursorPos());
  if (id) Command(window, id);
}

bool PlayerPanel::Command(gfx::WindowHandle window, uint32_t id) {
  if (!Active()) return false;
  MusicCommands& music = *player_.commands;
  switch (id) {
    case kMenuPrevious:
      music.Previous();
      return true;
    case kMenuPlay:
      music.Play();
      return true;
    case kMenuPause:
      music.Pause();
      return true;
    case kMenuStop:
      music.Stop();
      return true;
    case kMenuNext:
      music.Next();
      return true;
    case kMenuOpenFiles:
      music.OpenFiles(window);
      return true;
    case kMenuShowButtons:
      ShowButtons(true);
      return true;
    case kMenuHideButtons:
      ShowButtons(false);
      return true;
    default:
      return false;
  }
}

void PlayerPanel::Save(record::Writer& w) {
  const size_t start = w.Begin(kTag);
  w.U32(0);
  w.U32(kPayloadSize);
  w.U32(0);
  w.I32(buttonsShown_);
  // Counts, row, drag state, screen and time are the running object's: nothing to keep.
  w.Zeros(56 - 16);
  for (float f : layout_) w.F32(f);
  w.Zeros(kPayloadSize - 56 - 4 * kLayoutCount);
  w.End(start);
}

record::Result PlayerPanel::Load(record::Bytes bytes) {
  record::Reader r(bytes);
  uint32_t size = 0;
  bool foreign = !r.Enter(kTag);
  if (!foreign) {
    r.Skip(4);
    foreign = !r.U32(&size) || size != kPayloadSize;
  }
  if (foreign) {
    ShowButtons(Active());
    return r.Mismatch();
  }
  int32_t shown = buttonsShown_;
  r.Skip(4);
  r.I32(&shown);
  r.Skip(56 - 16);
  std::array<float, kLayoutCount> layout = layout_;
  for (float& f : layout) r.F32(&f);
  r.Skip(kPayloadSize - 56 - 4 * kLayoutCount);
  const record::Result walked = r.Finish();
  buttonsShown_ = shown;
  // Damaged floats must not reach the hot spot's pixel conversions, and a record saved on a
  // larger screen must not leave the panel off this one.
  for (size_t i = 0; i < layout.size(); ++i)
    if (!std::isfinite(layout[i])) layout[i] = kDefaultLayout[i];
  layout[kBarSize] = std::clamp(layout[kBarSize], kMinBarSize, kMaxBarSize);
  layout[kDistance] = std::clamp(layout[kDistance], kMinDistance, kMaxDistance);
  layout_ = layout;
  Recompute();
  ClampAnchor();
  if (walked.status != record::kLoaded || walked.consumed != r.Length()) return {walked.consumed, record::kOverrun};
  // The stored flag gives way: the buttons come back whenever the panel works.
  ShowButtons(Active());
  return {r.Length(), record::kTagMismatch};
}

}  // namespace music
