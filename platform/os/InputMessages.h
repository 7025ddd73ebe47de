#pragma once
// Typed views of the mouse and keyboard window messages, and the way back. Decoding reads the
// fields the way the window system packs them: signed 16-bit positions (negative outside the
// window while the mouse is captured), the wheel delta as the signed high word of wParam, and
// the repeat count, scan code and flags of key messages.
#include "platform/os/Messages.h"

namespace os {

enum class InputKind : uint8_t {
  None,  // not a mouse or keyboard message
  MouseMove,
  ButtonDown,
  ButtonUp,
  DoubleClick,
  Wheel,
  KeyDown,  // WM_KEYDOWN, or WM_SYSKEYDOWN with systemKey
  KeyUp,    // WM_KEYUP, or WM_SYSKEYUP with systemKey
  Char,
};

enum class MouseButton : uint8_t { None, Left, Right, Middle };

struct InputMessage {
  InputKind kind = InputKind::None;
  MouseButton button = MouseButton::None;  // the button of ButtonDown/ButtonUp/DoubleClick
  uint32_t keys = 0;                       // MK_* bits of mouse messages: buttons held, shift and control
  int32_t x = 0, y = 0;                    // mouse: client coordinates; for Wheel, screen coordinates
  int32_t wheelDelta = 0;                  // Wheel: multiples of WHEEL_DELTA, positive away from the user
  uint32_t keyCode = 0;                    // KeyDown/KeyUp: VK_* code; Char: the single-byte character
  uint16_t repeatCount = 0;                // key and char messages
  uint8_t scanCode = 0;
  bool altDown = false;    // context bit: Alt held
  bool wasDown = false;    // previous key state: set on auto-repeat and on every key-up
  bool systemKey = false;  // WM_SYSKEYDOWN / WM_SYSKEYUP

  bool IsMouse() const { return kind >= InputKind::MouseMove && kind <= InputKind::Wheel; }
  bool IsKeyboard() const { return kind >= InputKind::KeyDown; }
  bool Has(uint32_t mkBits) const { return (keys & mkBits) == mkBits; }
  bool operator==(const InputMessage&) const = default;
};

// Kind None (and every other field zero) for messages that are not mouse or keyboard input.
InputMessage DecodeInput(uint32_t message, WParam wParam, LParam lParam);
inline InputMessage DecodeInput(const Message& m) { return DecodeInput(m.message, m.wParam, m.lParam); }

// The message, wParam and lParam that decode to `input` (hwnd and time left 0). Kind None, or a
// button kind without a button, gives WM_NULL.
Message EncodeInput(const InputMessage& input);

// Builders for the common cases.
InputMessage MouseMoveInput(int32_t x, int32_t y, uint32_t keys = 0);
// kind is ButtonDown, ButtonUp or DoubleClick. keys are the MK_* bits after the change, as the
// window system reports them (a button-down includes its own button, a button-up does not).
InputMessage MouseButtonInput(InputKind kind, MouseButton button, int32_t x, int32_t y, uint32_t keys = 0);
InputMessage WheelInput(int32_t delta, int32_t screenX, int32_t screenY, uint32_t keys = 0);
InputMessage KeyDownInput(uint32_t vk, bool autoRepeat = false);
InputMessage KeyUpInput(uint32_t vk);
InputMessage CharInput(uint8_t character);

}  // namespace os
