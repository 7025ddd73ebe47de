#include "platform/os/InputMessages.h"

#include <gtest/gtest.h>

#include "platform/os/FakeWindowSystem.h"

namespace os {
namespace {

struct Case {
  const char* name;
  uint32_t message;
  WParam wParam;
  LParam lParam;
  InputMessage expected;
};

InputMessage Mouse(InputKind kind, MouseButton button, int32_t x, int32_t y, uint32_t keys) {
  InputMessage in;
  in.kind = kind;
  in.button = button;
  in.x = x;
  in.y = y;
  in.keys = keys;
  return in;
}

InputMessage Key(InputKind kind, uint32_t code, uint16_t repeat, uint8_t scan, bool alt, bool wasDown, bool sys) {
  InputMessage in;
  in.kind = kind;
  in.keyCode = code;
  in.repeatCount = repeat;
  in.scanCode = scan;
  in.altDown = alt;
  in.wasDown = wasDown;
  in.systemKey = sys;
  return in;
}

InputMessage Wheel(int32_t delta, int32_t x, int32_t y, uint32_t keys) {
  InputMessage in = Mouse(InputKind::Wheel, MouseButton::None, x, y, keys);
  in.wheelDelta = delta;
  return in;
}

// Raw words are written out by hand here, as the window system packs them, so that the table
// does not lean on the packing helpers it is meant to check.
const Case kCases[] = {
    {"move", WM_MOUSEMOVE, 0, 0x00140010, Mouse(InputKind::MouseMove, MouseButton::None, 16, 20, 0)},
    {"move captured above-left", WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, 0xFFD8FFFD,
     Mouse(InputKind::MouseMove, MouseButton::None, -3, -40, MK_LBUTTON | MK_SHIFT)},
    {"move at the 16-bit limits", WM_MOUSEMOVE, 0, 0x80007FFF,
     Mouse(InputKind::MouseMove, MouseButton::None, 32767, -32768, 0)},
    {"left down", WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, 0x00020001,
     Mouse(InputKind::ButtonDown, MouseButton::Left, 1, 2, MK_LBUTTON | MK_CONTROL)},
    {"left up", WM_LBUTTONUP, 0, 0x00020001, Mouse(InputKind::ButtonUp, MouseButton::Left, 1, 2, 0)},
    {"left double", WM_LBUTTONDBLCLK, MK_LBUTTON, 0,
     Mouse(InputKind::DoubleClick, MouseButton::Left, 0, 0, MK_LBUTTON)},
    {"right down", WM_RBUTTONDOWN, MK_RBUTTON, 0x01000200,
     Mouse(InputKind::ButtonDown, MouseButton::Right, 512, 256, MK_RBUTTON)},
    {"right up outside", WM_RBUTTONUP, 0, 0x0005FFFF, Mouse(InputKind::ButtonUp, MouseButton::Right, -1, 5, 0)},
    {"right double", WM_RBUTTONDBLCLK, MK_RBUTTON, 0,
     Mouse(InputKind::DoubleClick, MouseButton::Right, 0, 0, MK_RBUTTON)},
    {"middle down", WM_MBUTTONDOWN, MK_MBUTTON, 0x00070009,
     Mouse(InputKind::ButtonDown, MouseButton::Middle, 9, 7, MK_MBUTTON)},
    {"middle up", WM_MBUTTONUP, 0, 0x00070009, Mouse(InputKind::ButtonUp, MouseButton::Middle, 9, 7, 0)},
    {"middle double", WM_MBUTTONDBLCLK, MK_MBUTTON, 0,
     Mouse(InputKind::DoubleClick, MouseButton::Middle, 0, 0, MK_MBUTTON)},
    {"wheel away", WM_MOUSEWHEEL, 0x00780000, 0x02580320, Wheel(120, 800, 600, 0)},
    {"wheel towards, shift", WM_MOUSEWHEEL, 0xFF100004, 0x0010FFF6, Wheel(-240, -10, 16, MK_SHIFT)},
    {"key down", WM_KEYDOWN, VK_LEFT, 0x004B0001, Key(InputKind::KeyDown, VK_LEFT, 1, 0x4B, false, false, false)},
    {"key auto-repeat", WM_KEYDOWN, 'A', 0x401E0001, Key(InputKind::KeyDown, 'A', 1, 0x1E, false, true, false)},
    {"key up", WM_KEYUP, VK_ESCAPE, 0xC0010001, Key(InputKind::KeyUp, VK_ESCAPE, 1, 0x01, false, true, false)},
    {"alt+key down", WM_SYSKEYDOWN, VK_F1 + 3, 0x203E0001,
     Key(InputKind::KeyDown, VK_F1 + 3, 1, 0x3E, true, false, true)},
    {"alt+key up", WM_SYSKEYUP, 'X', 0xE02D0001, Key(InputKind::KeyUp, 'X', 1, 0x2D, true, true, true)},
    {"char", WM_CHAR, 0xE9, 1, Key(InputKind::Char, 0xE9, 1, 0, false, false, false)},
    {"not input", WM_TIMER, 7, 0x00020001, InputMessage{}},
    {"not input either", WM_SETCURSOR, 0x10010, 0x02000001, InputMessage{}},
};

TEST(InputMessages, DecodesEachMessageAndEncodesItBackToTheSameWords) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const InputMessage in = DecodeInput(c.message, c.wParam, c.lParam);
    EXPECT_EQ(in, c.expected);
    EXPECT_EQ(in.IsMouse(), c.message >= WM_MOUSEMOVE && c.message <= WM_MOUSEWHEEL);
    EXPECT_EQ(in.IsKeyboard(), c.message >= WM_KEYDOWN && c.message <= WM_SYSKEYUP);
    if (in.kind == InputKind::None) {
      EXPECT_EQ(EncodeInput(in).message, WM_NULL);
      continue;
    }
    const Message m = EncodeInput(in);
    EXPECT_EQ(m.message, c.message);
    EXPECT_EQ(m.wParam, c.wParam);
    EXPECT_EQ(m.lParam, c.lParam);
  }
}

TEST(InputMessages, BuildersMatchWhatTheWindowSystemSends) {
  // The helpers give the same words as the hand-packed ones above.
  Message m = EncodeInput(MouseMoveInput(-3, -40, MK_LBUTTON | MK_SHIFT));
  EXPECT_EQ(m.lParam, LParam{0xFFD8FFFD});
  m = EncodeInput(MouseButtonInput(InputKind::ButtonDown, MouseButton::Right, 512, 256, MK_RBUTTON));
  EXPECT_EQ(m.message, WM_RBUTTONDOWN);
  EXPECT_EQ(m.lParam, LParam{0x01000200});
  m = EncodeInput(WheelInput(-240, -10, 16, MK_SHIFT));
  EXPECT_EQ(m.wParam, WParam{0xFF100004});
  EXPECT_EQ(m.lParam, LParam{0x0010FFF6});
  m = EncodeInput(KeyDownInput('A', true));
  EXPECT_EQ(m.message, WM_KEYDOWN);
  EXPECT_EQ(m.lParam, LParam{0x40000001});
  m = EncodeInput(KeyUpInput(VK_ESCAPE));
  EXPECT_EQ(m.message, WM_KEYUP);
  EXPECT_EQ(m.lParam, LParam{0xC0000001});
  m = EncodeInput(CharInput(0xE9));
  EXPECT_EQ(m.message, WM_CHAR);
  EXPECT_EQ(m.wParam, WParam{0xE9});
  EXPECT_EQ(m.lParam, LParam{1});
  EXPECT_EQ(EncodeInput(MouseButtonInput(InputKind::ButtonDown, MouseButton::None, 1, 1)).message, WM_NULL);

  const InputMessage held = MouseMoveInput(0, 0, MK_LBUTTON | MK_CONTROL);
  EXPECT_TRUE(held.Has(MK_LBUTTON | MK_CONTROL));
  EXPECT_FALSE(held.Has(MK_LBUTTON | MK_SHIFT));
}

TEST(InputMessages, FakeWindowSystemTakesTypedInput) {
  FakeWindowSystem ws;
  std::vector<InputMessage> seen;
  WindowDesc d;
  d.rect = {100, 50, 420, 250};
  const WindowHandle w = ws.CreateWindow(d, [&](WindowHandle, uint32_t m, WParam wp, LParam lp) -> LResult {
    const InputMessage in = DecodeInput(m, wp, lp);
    if (in.kind != InputKind::None) seen.push_back(in);
    return 0;
  });
  ws.InjectInput(w, MouseMoveInput(-3, 40, MK_RBUTTON));
  EXPECT_EQ(ws.GetCursorPos(), (Point{97, 90}));
  ws.InjectInput(w, WheelInput(-120, 5, 5));
  EXPECT_EQ(ws.GetCursorPos(), (Point{97, 90})) << "wheel positions are on the screen, not in the window";
  ws.InjectInput(w, KeyDownInput(VK_SPACE));
  Message m;
  while (ws.PeekMessage(&m, true)) ws.DispatchMessage(m);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], MouseMoveInput(-3, 40, MK_RBUTTON));
  EXPECT_EQ(seen[1], WheelInput(-120, 5, 5));
  EXPECT_EQ(seen[2], KeyDownInput(VK_SPACE));
}

}  // namespace
}  // namespace os
