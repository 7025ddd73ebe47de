#include "platform/os/InputMessages.h"

namespace os {

namespace {

struct ButtonMessage {
  uint32_t message;
  InputKind kind;
  MouseButton button;
};

constexpr ButtonMessage kButtonMessages[] = {
    {WM_LBUTTONDOWN, InputKind::ButtonDown, MouseButton::Left},
    {WM_LBUTTONUP, InputKind::ButtonUp, MouseButton::Left},
    {WM_LBUTTONDBLCLK, InputKind::DoubleClick, MouseButton::Left},
    {WM_RBUTTONDOWN, InputKind::ButtonDown, MouseButton::Right},
    {WM_RBUTTONUP, InputKind::ButtonUp, MouseButton::Right},
    {WM_RBUTTONDBLCLK, InputKind::DoubleClick, MouseButton::Right},
    {WM_MBUTTONDOWN, InputKind::ButtonDown, MouseButton::Middle},
    {WM_MBUTTONUP, InputKind::ButtonUp, MouseButton::Middle},
    {WM_MBUTTONDBLCLK, InputKind::DoubleClick, MouseButton::Middle},
};

// Key-message lParam: repeat count in bits 0-15, scan code in 16-23, Alt in 29, previous
// state in 30, transition (set on release) in 31.
constexpr uint32_t kAltBit = 1u << 29;
constexpr uint32_t kWasDownBit = 1u << 30;
constexpr uint32_t kReleasedBit = 1u << 31;

void DecodeKeyFlags(LParam lParam, InputMessage* in) {
  const auto l = static_cast<uint32_t>(lParam);
  in->repeatCount = LoWord(l);
  in->scanCode = static_cast<uint8_t>((l >> 16) & 0xFF);
  in->altDown = (l & kAltBit) != 0;
  in->wasDown = (l & kWasDownBit) != 0;
}

LParam EncodeKeyFlags(const InputMessage& in, bool released) {
  uint32_t l = in.repeatCount | (uint32_t{in.scanCode} << 16);
  if (in.altDown) l |= kAltBit;
  if (in.wasDown) l |= kWasDownBit;
  if (released) l |= kReleasedBit;
  // Zero-extended, as the window system packs it.
  return static_cast<LParam>(l);
}

}  // namespace

InputMessage DecodeInput(uint32_t message, WParam wParam, LParam lParam) {
  InputMessage in;
  switch (message) {
    case WM_MOUSEMOVE:
      in.kind = InputKind::MouseMove;
      break;
    case WM_MOUSEWHEEL:
      in.kind = InputKind::Wheel;
      in.wheelDelta = GetWheelDelta(wParam);
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
      in.kind = message == WM_KEYDOWN || message == WM_SYSKEYDOWN ? InputKind::KeyDown : InputKind::KeyUp;
      in.systemKey = message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
      in.keyCode = static_cast<uint32_t>(wParam);
      DecodeKeyFlags(lParam, &in);
      return in;
    case WM_CHAR:
      in.kind = InputKind::Char;
      in.keyCode = static_cast<uint32_t>(wParam);
      DecodeKeyFlags(lParam, &in);
      return in;
    default: {
      const ButtonMessage* found = nullptr;
      for (const ButtonMessage& b : kButtonMessages) {
        if (b.message == message) found = &b;
      }
      if (!found) return in;
      in.kind = found->kind;
      in.button = found->button;
      break;
    }
  }
  in.keys = LoWord(wParam);
  in.x = GetXParam(lParam);
  in.y = GetYParam(lParam);
  return in;
}

Message EncodeInput(const InputMessage& in) {
  Message m;
  switch (in.kind) {
    case InputKind::None:
      return m;
    case InputKind::MouseMove:
      m.message = WM_MOUSEMOVE;
      m.wParam = in.keys;
      break;
    case InputKind::Wheel:
      m.message = WM_MOUSEWHEEL;
      m.wParam = MakeWParam(static_cast<int>(in.keys), in.wheelDelta);
      break;
    case InputKind::ButtonDown:
    case InputKind::ButtonUp:
    case InputKind::DoubleClick: {
      for (const ButtonMessage& b : kButtonMessages) {
        if (b.kind == in.kind && b.button == in.button) m.message = b.message;
      }
      if (m.message == WM_NULL) return m;
      m.wParam = in.keys;
      break;
    }
    case InputKind::KeyDown:
    case InputKind::KeyUp: {
      const bool down = in.kind == InputKind::KeyDown;
      m.message = in.systemKey ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
      m.wParam = in.keyCode;
      m.lParam = EncodeKeyFlags(in, !down);
      return m;
    }
    case InputKind::Char:
      m.message = WM_CHAR;
      m.wParam = in.keyCode;
      m.lParam = EncodeKeyFlags(in, false);
      return m;
  }
  m.lParam = MakeLParam(in.x, in.y);
  return m;
}

InputMessage MouseMoveInput(int32_t x, int32_t y, uint32_t keys) {
  InputMessage in;
  in.kind = InputKind::MouseMove;
  in.keys = keys;
  in.x = x;
  in.y = y;
  return in;
}

InputMessage MouseButtonInput(InputKind kind, MouseButton button, int32_t x, int32_t y, uint32_t keys) {
  InputMessage in = MouseMoveInput(x, y, keys);
  in.kind = kind;
  in.button = button;
  return in;
}

InputMessage WheelInput(int32_t delta, int32_t screenX, int32_t screenY, uint32_t keys) {
  InputMessage in = MouseMoveInput(screenX, screenY, keys);
  in.kind = InputKind::Wheel;
  in.wheelDelta = delta;
  return in;
}

InputMessage KeyDownInput(uint32_t vk, bool autoRepeat) {
  InputMessage in;
  in.kind = InputKind::KeyDown;
  in.keyCode = vk;
  in.repeatCount = 1;
  in.wasDown = autoRepeat;
  return in;
}

InputMessage KeyUpInput(uint32_t vk) {
  InputMessage in = KeyDownInput(vk, true);
  in.kind = InputKind::KeyUp;
  return in;
}

InputMessage CharInput(uint8_t character) {
  InputMessage in;
  in.kind = InputKind::Char;
  in.keyCode = character;
  in.repeatCount = 1;
  return in;
}

}  // namespace os
