#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "globe/camera/CCamera.h"
#include "platform/os/InputMessages.h"
#include "resources/Record.h"

namespace {

constexpr float kR = CCamera::kGlobeRadius;

struct FakeOwner : ICameraOwner {
  int clicks = 0, menus = 0, menuX = -1, menuY = -1;
  void CameraClick() override { ++clicks; }
  void CameraMenu(os::WindowHandle, int x, int y) override {
    ++menus;
    menuX = x;
    menuY = y;
  }
};

std::vector<uint8_t> Record(const Vector3& eye, const Vector3& target, const Vector3& up,
                            const char* tag = "saveccamera") {
  std::vector<uint8_t> r(4 + std::strlen(tag) + 1 + 36);
  uint32_t length = static_cast<uint32_t>(r.size());
  std::memcpy(r.data(), &length, 4);
  std::memcpy(r.data() + 4, tag, std::strlen(tag) + 1);
  const float v[9] = {eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z};
  std::memcpy(r.data() + 4 + std::strlen(tag) + 1, v, 36);
  return r;
}

float Angle(const Vector3& a, const Vector3& b) { return std::atan2(Vec3Length(Vec3Cross(a, b)), Vec3Dot(a, b)); }

class CameraTest : public testing::Test {
 protected:
  // Near 10000 km, far 20000 km, mode 1, slider 50, 800 x 600.
  CCamera Make(int mode = 1, float nearKm = 10000, float farKm = 20000, float speed = 50) {
    return CCamera(nearKm, farKm, mode, speed, 800, 600, &owner, idle);
  }
  void Place(CCamera& cam, const Vector3& eye, const Vector3& target = {0, 0, 0}, const Vector3& up = {0, 1, 0}) {
    auto r = Record(eye, target, up);
    ASSERT_EQ(cam.Load({r.data(), r.size()}).status, 0);
  }
  int Send(CCamera& cam, uint32_t msg, int x, int y, os::WParam keys = 0) {
    return cam.Input(1, os::DecodeInput(msg, keys, os::MakeLParam(x, y)));
  }
  FakeOwner owner;
  float idle = 999.9f;  // the viewer's: the user is in control
};

TEST_F(CameraTest, InitialViewAndCentreRay) {
  CCamera cam = Make();
  EXPECT_TRUE(cam.Eye() == Vector3(0, 100, -175));
  EXPECT_TRUE(cam.Target() == Vector3(0, 0, 0));
  EXPECT_NEAR(Vec3Dot(cam.Up(), Vec3Normalize(cam.Target() - cam.Eye())), 0.0f, 1e-6f);
  EXPECT_NEAR(Vec3Length(cam.Up()), 1.0f, 1e-6f);
  EXPECT_GT(cam.Up().y, 0.0f);
  EXPECT_TRUE(cam.GoalEye() == cam.Eye());
  EXPECT_FLOAT_EQ(cam.IdleCountdown(), 999.9f);

  // Pointer in the middle of the 800 x 600 view: the ray runs to the globe centre.
  Send(cam, os::WM_MOUSEMOVE, 400, 300);
  cam.Update(0.02f, 0.0f);
  Vector3 toCentre = Vec3Normalize(-cam.Eye());
  EXPECT_GT(Vec3Dot(cam.PointerRay(), toCentre), 0.999999f);
  // Top-left corner: half the width off axis at distance min(800, 600) = 600.
  Send(cam, os::WM_MOUSEMOVE, 0, 0);
  cam.Update(0.02f, 0.0f);
  EXPECT_NEAR(Angle(cam.PointerRay(), Vec3Normalize(-cam.Eye())), std::atan(500.0f / 600.0f), 1e-3f);
}

TEST_F(CameraTest, OrbitSpeedScalesWithHeight) {
  const struct {
    float distance, expectedAngle;
  } cases[] = {
      {63.8f, 0.005f},  // at 63.8 the factor is at its floor 0.01
      {kR, 0.005f},     // below it as well
      {95.7f, 0.25f},   // factor 0.5
      {127.6f, 0.5f},   // factor 1
      {1000.0f, 0.5f},  // capped at 1
  };
  for (const auto& c : cases) {
    CCamera cam = Make();
    Place(cam, {0, 0, -c.distance});
    Vector3 before = cam.Eye();
    Send(cam, os::WM_LBUTTONDOWN, 100, 100, os::MK_LBUTTON);
    Send(cam, os::WM_MOUSEMOVE, 200, 100, os::MK_LBUTTON);
    EXPECT_NEAR(Angle(before, cam.Eye()), c.expectedAngle, 1e-4f) << c.distance;
    EXPECT_NEAR(Vec3Length(cam.Eye()), c.distance, 1e-3f);
    // Dragging right moves the eye to the left (-x here), so the globe follows the pointer.
    EXPECT_LT(cam.Eye().x, 0.0f);
  }
  // Vertical drags turn twice as fast: 50 px down at factor 1 = 0.5 rad, eye moving up.
  CCamera cam = Make();
  Place(cam, {0, 0, -127.6f});
  Send(cam, os::WM_LBUTTONDOWN, 100, 100, os::MK_LBUTTON);
  Send(cam, os::WM_MOUSEMOVE, 100, 150, os::MK_LBUTTON);
  EXPECT_NEAR(cam.EyeLatitude(), 0.5f, 1e-4f);
  EXPECT_TRUE(cam.GoalEye() == cam.Eye());
}

// On a dense screen the same hand movement spans more device pixels: the drags count layout
// pixels, so the globe turns, looks around and dollies as far as on an ordinary screen.
TEST_F(CameraTest, DragsCountLayoutPixelsOnADenseScreen) {
  for (int buttons : {os::MK_LBUTTON, os::MK_RBUTTON, os::MK_LBUTTON | os::MK_RBUTTON}) {
    CCamera ordinary = Make(), dense = Make();
    dense.SetPointerScale(2.0f);
    Place(ordinary, {0, 0, -127.6f});
    Place(dense, {0, 0, -127.6f});
    Send(ordinary, os::WM_MOUSEMOVE, 100, 100);
    Send(ordinary, os::WM_MOUSEMOVE, 130, 120, os::WParam(buttons));
    Send(dense, os::WM_MOUSEMOVE, 200, 200);
    Send(dense, os::WM_MOUSEMOVE, 260, 240, os::WParam(buttons));
    EXPECT_NEAR(Vec3Length(dense.Eye() - ordinary.Eye()), 0.0f, 1e-4f) << buttons;
    EXPECT_NEAR(Vec3Length(dense.Target() - ordinary.Target()), 0.0f, 1e-4f) << buttons;
    EXPECT_GT(Vec3Length(ordinary.Eye() - Vector3{0, 0, -127.6f}) + Vec3Length(ordinary.Target()), 0.01f) << buttons;
  }
}

TEST_F(CameraTest, DollyStepIsClamped) {
  const struct {
    float distance, expectedMove;
  } cases[] = {
      {kR * 1.001f, 0.02f * 10 * 0.02f * 10.1f},  // factor floor 0.02 near the surface
      {kR * 2.0f, 1.0f * 10 * 0.02f * 10.1f},     // factor 1
      {kR * 30.0f, 20.0f * 10 * 0.02f * 10.1f},   // factor capped at 20
  };
  for (const auto& c : cases) {
    CCamera cam = Make();
    Place(cam, {0, 0, -c.distance});
    Send(cam, os::WM_LBUTTONDOWN, 100, 100, os::MK_LBUTTON | os::MK_RBUTTON);
    EXPECT_EQ(Send(cam, os::WM_MOUSEMOVE, 100, 110, os::MK_LBUTTON | os::MK_RBUTTON), 1);
    // Dragging down moves the eye and the target towards the globe.
    EXPECT_NEAR(cam.Eye().z, -c.distance + c.expectedMove, 1e-3f * c.distance) << c.distance;
    EXPECT_NEAR(cam.Target().z, c.expectedMove, 1e-3f * c.distance);
    EXPECT_EQ(cam.DragBits(), 3u);
  }
}

TEST_F(CameraTest, LookAroundTurnsTargetAboutEye) {
  CCamera cam = Make();
  Place(cam, {0, 0, -200});
  Send(cam, os::WM_RBUTTONDOWN, 100, 100, os::MK_RBUTTON);
  Send(cam, os::WM_MOUSEMOVE, 150, 100, os::MK_RBUTTON);
  EXPECT_TRUE(cam.Eye() == Vector3(0, 0, -200));
  EXPECT_NEAR(Angle(cam.Target() - cam.Eye(), {0, 0, 1}), 0.1f, 1e-4f);
  EXPECT_GT(cam.Target().x, 0.0f);  // dragging right looks right
  EXPECT_NEAR(Vec3Dot(cam.Up(), Vec3Normalize(cam.Target() - cam.Eye())), 0.0f, 1e-5f);
  EXPECT_EQ(cam.DragBits(), 2u);
}

TEST_F(CameraTest, ClickOnlyWithoutDrag) {
  CCamera cam = Make();
  // Left click: a repeated move at the same position is not a drag.
  Send(cam, os::WM_LBUTTONDOWN, 10, 10, os::MK_LBUTTON);
  Send(cam, os::WM_MOUSEMOVE, 10, 10, os::MK_LBUTTON);
  Send(cam, os::WM_LBUTTONUP, 10, 10);
  EXPECT_EQ(owner.clicks, 1);
  // Left drag: no click, and the next click works again.
  Send(cam, os::WM_LBUTTONDOWN, 10, 10, os::MK_LBUTTON);
  Send(cam, os::WM_MOUSEMOVE, 30, 10, os::MK_LBUTTON);
  Send(cam, os::WM_LBUTTONUP, 30, 10);
  EXPECT_EQ(owner.clicks, 1);
  Send(cam, os::WM_LBUTTONDOWN, 30, 10, os::MK_LBUTTON);
  Send(cam, os::WM_LBUTTONUP, 30, 10);
  EXPECT_EQ(owner.clicks, 2);
  // Right click opens the menu at the pointer.
  Send(cam, os::WM_RBUTTONDOWN, 40, 50, os::MK_RBUTTON);
  Send(cam, os::WM_RBUTTONUP, 40, 50);
  EXPECT_EQ(owner.menus, 1);
  EXPECT_EQ(owner.menuX, 40);
  EXPECT_EQ(owner.menuY, 50);
  // A two-button dolly ends with neither a click nor the menu.
  Send(cam, os::WM_LBUTTONDOWN, 40, 50, os::MK_LBUTTON);
  Send(cam, os::WM_RBUTTONDOWN, 40, 50, os::MK_LBUTTON | os::MK_RBUTTON);
  Send(cam, os::WM_MOUSEMOVE, 40, 60, os::MK_LBUTTON | os::MK_RBUTTON);
  Send(cam, os::WM_LBUTTONUP, 40, 60, os::MK_RBUTTON);
  Send(cam, os::WM_RBUTTONUP, 40, 60);
  EXPECT_EQ(owner.clicks, 2);
  EXPECT_EQ(owner.menus, 1);
  EXPECT_EQ(cam.DragBits(), 0u);
  // Plain moves are not taken, so widgets keep getting them.
  EXPECT_EQ(Send(cam, os::WM_MOUSEMOVE, 70, 70), 0);
}

TEST_F(CameraTest, KeyGTogglesIdleCountdown) {
  CCamera cam = Make();
  EXPECT_EQ(cam.Input(1, os::DecodeInput(os::WM_KEYUP, 71, 0)), 1);
  EXPECT_FLOAT_EQ(cam.IdleCountdown(), 0.0f);
  cam.Input(1, os::DecodeInput(os::WM_KEYUP, 71, 0));
  EXPECT_FLOAT_EQ(cam.IdleCountdown(), 999.9f);
  EXPECT_EQ(cam.Input(1, os::DecodeInput(os::WM_KEYUP, 72, 0)), 0);
  EXPECT_EQ(cam.Input(1, os::DecodeInput(os::WM_KEYDOWN, 71, 0)), 0);
  // A drag with movement gives control back to the user.
  cam.Input(1, os::DecodeInput(os::WM_KEYUP, 71, 0));
  cam.Update(1.0f, 0);
  Send(cam, os::WM_LBUTTONDOWN, 0, 0, os::MK_LBUTTON);
  Send(cam, os::WM_MOUSEMOVE, 5, 0, os::MK_LBUTTON);
  EXPECT_FLOAT_EQ(cam.IdleCountdown(), 999.9f);
}

TEST_F(CameraTest, MessagesItDoesNotTakeChangeNothing) {
  using os::InputKind;
  using os::MouseButton;
  os::InputMessage altG = os::KeyUpInput(71);
  altG.systemKey = true;
  altG.altDown = true;
  const struct {
    const char* what;
    os::InputMessage input;
  } cases[] = {
      {"Alt+G released", altG},
      {"G pressed", os::KeyDownInput(71)},
      {"character g", os::CharInput('g')},
      {"left double click", os::MouseButtonInput(InputKind::DoubleClick, MouseButton::Left, 5, 5, os::MK_LBUTTON)},
      {"right double click", os::MouseButtonInput(InputKind::DoubleClick, MouseButton::Right, 5, 5, os::MK_RBUTTON)},
      {"middle release", os::MouseButtonInput(InputKind::ButtonUp, MouseButton::Middle, 5, 5)},
      {"wheel", os::WheelInput(120, 5, 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CCamera cam = Make();
    const os::Message m = os::EncodeInput(c.input);
    EXPECT_EQ(cam.Input(1, os::DecodeInput(m)), 0);
    EXPECT_FLOAT_EQ(cam.IdleCountdown(), 999.9f);
    EXPECT_EQ(owner.clicks, 0);
    EXPECT_EQ(owner.menus, 0);
    // The pointer did not move: the ray still runs through the middle of the view.
    cam.Update(0.02f, 0.0f);
    EXPECT_GT(Vec3Dot(cam.PointerRay(), Vec3Normalize(-cam.Eye())), 0.999999f);
  }
  // A double click arrives as down, up, double click, up: two clicks.
  CCamera cam = Make();
  for (const os::InputMessage& in :
       {os::MouseButtonInput(InputKind::ButtonDown, MouseButton::Left, 5, 5, os::MK_LBUTTON),
        os::MouseButtonInput(InputKind::ButtonUp, MouseButton::Left, 5, 5),
        os::MouseButtonInput(InputKind::DoubleClick, MouseButton::Left, 5, 5, os::MK_LBUTTON),
        os::MouseButtonInput(InputKind::ButtonUp, MouseButton::Left, 5, 5)}) {
    const os::Message m = os::EncodeInput(in);
    cam.Input(1, os::DecodeInput(m));
  }
  EXPECT_EQ(owner.clicks, 2);
}

TEST_F(CameraTest, DragPastTheWindowEdgeKeepsItsSign) {
  // While the mouse is captured, positions left of the window are negative: dragging from x 10
  // to x -20 is 30 pixels to the left, turning the eye the other way from a drag to the right.
  CCamera cam = Make();
  Place(cam, {0, 0, -127.6f});
  Send(cam, os::WM_LBUTTONDOWN, 10, 10, os::MK_LBUTTON);
  Send(cam, os::WM_MOUSEMOVE, -20, 10, os::MK_LBUTTON);
  EXPECT_GT(cam.Eye().x, 0.0f);
  EXPECT_NEAR(Angle({0, 0, -1}, Vec3Normalize(cam.Eye())), 0.15f, 1e-4f);  // 30 px at factor 1
  // And above the window: dragging up from y 10 to y -40 turns the eye down by 0.5 rad.
  Place(cam, {0, 0, -127.6f});
  Send(cam, os::WM_LBUTTONDOWN, 10, 10, os::MK_LBUTTON);
  Send(cam, os::WM_MOUSEMOVE, 10, -40, os::MK_LBUTTON);
  EXPECT_NEAR(cam.EyeLatitude(), -0.5f, 1e-4f);
}

TEST_F(CameraTest, UserControlFollowsEarthRotation) {
  CCamera cam = Make(2);  // the configured mode does not matter while the user is in control
  Place(cam, {200, 0, 0});
  for (int i = 0; i < 10; ++i) cam.Update(0.1f, 0);
  // Smoothed frame time stays 0.1, so ten frames turn by 1 s of Earth rotation, towards +z
  // like the ground under the camera.
  EXPECT_NEAR(std::atan2(cam.Eye().z, cam.Eye().x), kTwoPi / 86400.0f, 1e-6f);
  EXPECT_NEAR(Vec3Length(cam.Eye()), 200.0f, 1e-3f);
}

TEST_F(CameraTest, ScreensaverPathModes) {
  idle = 0.0f;  // screensaver: the path starts at once
  {
    CCamera cam = Make(2, 20000, 20000, 100);  // near = far: a circle of radius 200
    for (int i = 0; i < 500; ++i) {
      cam.Update(0.1f, 0);
      ASSERT_NEAR(Vec3Length(cam.Eye()), 200.0f, 1e-3f) << i;
      ASSERT_NEAR(cam.Eye().y, 0.0f, 1e-4f);
    }
  }
  {
    CCamera cam = Make(2, 10000, 30000, 100);  // starts at the far point
    cam.Update(0.1f, 0);
    EXPECT_NEAR(Vec3Length(cam.Eye()), 300.0f, 0.01f);
  }
  {
    CCamera cam = Make(3, 10000, 30000, 100);
    for (int i = 0; i < 50; ++i) cam.Update(0.1f, 0);
    // The wandering target stays within half the radius of the centre.
    EXPECT_LE(Vec3Length(cam.Target()), Vec3Length(cam.Eye()) * 0.5f + 1e-3f);
    EXPECT_TRUE(std::isfinite(cam.View().m[3][2]));
  }
  {
    // Slider 0 gives a slightly negative speed: the path runs backwards.
    CCamera cam = Make(2, 20000, 20000, 0);
    EXPECT_NEAR(cam.PathSpeed(), -0.1f * kTwoPi / 8640.0f, 1e-9f);
    for (int i = 0; i < 100; ++i) cam.Update(0.1f, 0);
    EXPECT_LT(std::atan2(cam.Eye().z, cam.Eye().x), 0.0f);
  }
}

TEST_F(CameraTest, FlyToClampsLatitude) {
  CCamera cam = Make();
  cam.SetCenterMode(true);
  cam.Update(0.01f, 0.25f);
  cam.FlyTo(0.3f, 1.6f);
  float d = Vec3Length(cam.GoalEye());
  EXPECT_NEAR(std::asin(cam.GoalEye().y / d), 1.5f, 1e-4f);
  EXPECT_NEAR(std::atan2(cam.GoalEye().z, cam.GoalEye().x), 0.3f + 0.25f, 1e-4f);
  EXPECT_NEAR(d, Vec3Length(Vector3(0, 100, -175)), 1e-3f);
  EXPECT_FLOAT_EQ(cam.IdleCountdown(), 999.9f);
  cam.FlyTo(0.0f, -7.0f);
  EXPECT_NEAR(std::asin(cam.GoalEye().y / Vec3Length(cam.GoalEye())), -1.5f, 1e-4f);
}

TEST_F(CameraTest, FlyToEndsNorthUpWithHorizonInView) {
  const struct {
    const char* what;
    int lookDx, lookDy;  // look-around drag before the flight
    float longitude, latitude;
  } cases[] = {
      {"straight down", 0, 0, 0.5f, 0.8f},
      {"looking past the horizon", 0, -600, -1.0f, 0.2f},
      {"rolled and tilted", 300, -300, 2.5f, -0.7f},
      {"to the antipode", 0, -200, 1.5708f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CCamera cam = Make();
    Place(cam, {-150, 0, 0}, {0, 0, 0}, {0, 1, 0});
    Send(cam, os::WM_RBUTTONDOWN, 400, 300, os::MK_RBUTTON);
    Send(cam, os::WM_MOUSEMOVE, 400 + c.lookDx, 300 + c.lookDy, os::MK_RBUTTON);
    Send(cam, os::WM_RBUTTONUP, 400 + c.lookDx, 300 + c.lookDy);
    cam.FlyTo(c.longitude, c.latitude);
    for (int i = 0;
         i < 3000 && !(cam.Eye() == cam.GoalEye() && cam.Target() == cam.GoalTarget() && cam.Up() == cam.GoalUp()); ++i)
      cam.Update(0.05f, 0);
    ASSERT_TRUE(cam.Eye() == cam.GoalEye());
    ASSERT_TRUE(cam.Up() == cam.GoalUp());

    const float d = Vec3Length(cam.Eye());
    const Vector3 dir = Vec3Normalize(cam.Target() - cam.Eye());
    const float v = Angle(dir, -cam.Eye());
    EXPECT_LE(v, std::asin(kR / d) + 0.19625f + 1e-3f);  // the view meets the globe or just clears its rim
    // North up: the up vector lies in the plane of the view direction and the world axis.
    Vector3 north = Vec3Normalize(Vector3(0, 1, 0) - dir * dir.y);
    EXPECT_GT(Vec3Dot(Vec3Normalize(cam.Up()), north), 0.99f);
    EXPECT_TRUE(std::isfinite(cam.View().m[3][0]));
    // The place itself is on screen (within the 800 x 600 view's horizontal half-angle).
    Vector3 place(kR * std::cos(c.latitude) * std::cos(c.longitude), kR * std::sin(c.latitude),
                  kR * std::cos(c.latitude) * std::sin(c.longitude));
    EXPECT_LT(Angle(place - cam.Eye(), dir), std::atan(400.0f / 600.0f));
  }
}

TEST_F(CameraTest, CentreModeReachesCentreAndPathResumes) {
  CCamera cam = Make();
  Place(cam, {0, 0, -200}, {50, 20, 0});  // looking beside the centre
  cam.SetCenterMode(true);
  int frames = 0;
  do {
    cam.Update(0.05f, 0);
    ++frames;
  } while (frames < 2000 && !(cam.Target() == cam.GoalTarget() && cam.Up() == cam.GoalUp()));
  EXPECT_LT(frames, 2000);
  EXPECT_NEAR(Vec3Length(cam.Target() + cam.Eye()), 0.0f, 1e-2f) << frames;
  // Switching the mode on once only re-centres once; dragging re-centres immediately.
  Send(cam, os::WM_RBUTTONDOWN, 0, 0, os::MK_RBUTTON);
  Send(cam, os::WM_MOUSEMOVE, 50, 0, os::MK_RBUTTON);
  EXPECT_NEAR(Vec3Length(cam.Target() + cam.Eye()), 0.0f, 1e-2f);
}

TEST_F(CameraTest, RecordRoundTripAndRejections) {
  CCamera cam = Make();
  Place(cam, {155.195f, 85.368f, 62.344f}, {-155.195f, -85.368f, -62.344f}, {-0.4218f, 0.8907f, -0.1695f});
  record::Writer w;
  cam.Save(w);
  // The bytes on disk: length 52, the tag with its NUL, nine little-endian floats.
  const std::vector<uint8_t> expected = {
      52,   0,    0,    0,    's',  'a',  'v',  'e',  'c',  'c',  'a',  'm',  'e', 'r', 'a', 0,  // head
      0xEC, 0x31, 0x1B, 0x43, 0x6A, 0xBC, 0xAA, 0x42, 0x42, 0x60, 0x79, 0x42,  // eye 155.195, 85.368, 62.344
      0xEC, 0x31, 0x1B, 0xC3, 0x6A, 0xBC, 0xAA, 0xC2, 0x42, 0x60, 0x79, 0xC2,  // target: the eye negated
      0x2B, 0xF6, 0xD7, 0xBE, 0xEA, 0x04, 0x64, 0x3F, 0x68, 0x91, 0x2D, 0xBE,  // up -0.4218, 0.8907, -0.1695
  };
  ASSERT_TRUE(w.Ok());
  EXPECT_EQ(std::vector<uint8_t>(w.Data(), w.Data() + w.Size()), expected);

  CCamera copy = Make();
  const record::Result loaded = copy.Load({expected.data(), expected.size()});
  ASSERT_EQ(loaded.status, 0);
  EXPECT_EQ(loaded.consumed, 52u);
  EXPECT_TRUE(copy.Eye() == cam.Eye());
  EXPECT_TRUE(copy.GoalTarget() == cam.Target());
  EXPECT_TRUE(copy.Up() == cam.Up());
  EXPECT_TRUE(copy.View() == cam.View());

  auto upper = Record({0, 0, -100}, {0, 0, 0}, {0, 1, 0}, "SaveCCamera");
  EXPECT_EQ(copy.Load({upper.data(), upper.size()}).status, 0);

  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int expected;
  } bad[] = {
      {"other tag", Record({0, 0, -100}, {}, {0, 1, 0}, "savecglobe"), -1},
      {"NaN", Record({nan, 0, -100}, {}, {0, 1, 0}), -2},
      {"infinity", Record({0, 0, -100}, {0, inf, 0}, {0, 1, 0}), -2},
      {"eye on target", Record({1, 2, 3}, {1, 2, 3}, {0, 1, 0}), -2},
      {"up along the view", Record({0, 0, -100}, {}, {0, 0, 1}), -2},
      {"longer record",
       [] {
         auto r = Record({0, 0, -100}, {}, {0, 1, 0});
         r.push_back(0);
         r[0] = 53;
         return r;
       }(),
       -2},
      {"truncated",
       [] {
         auto r = Record({0, 0, -100}, {}, {0, 1, 0});
         r.resize(40);
         return r;
       }(),
       -2},
      {"tag without end", std::vector<uint8_t>{52, 0, 0, 0, 's', 'a', 'v', 'e'}, -2},
      {"too short for a length", std::vector<uint8_t>{52, 0}, -2},
  };
  for (const auto& b : bad) {
    EXPECT_EQ(copy.Load({b.bytes.data(), b.bytes.size()}).status, b.expected) << b.what;
    EXPECT_TRUE(copy.Eye() == Vector3(0, 0, -100)) << b.what;
    EXPECT_TRUE(copy.GoalEye() == Vector3(0, 0, -100)) << b.what;
  }
}

TEST_F(CameraTest, Readouts) {
  CCamera cam = Make();
  Place(cam, {0, 0, -(kR + 10)});
  cam.Update(0.0f, 1.0f);
  EXPECT_EQ(cam.EyeAltitudeKm(), 1000);
  EXPECT_NEAR(cam.EyeLatitude(), 0.0f, 1e-6f);
  // Azimuth -pi/2 in the scene, minus the Earth's turn of 1 rad.
  EXPECT_NEAR(cam.EyeLongitude(), -kPi / 2 - 1.0f, 1e-4f);
  cam.Update(0.0f, -3.0f);
  EXPECT_NEAR(cam.EyeLongitude(), -kPi / 2 + 3.0f, 1e-4f);
  cam.Update(0.0f, 2.0f);
  EXPECT_NEAR(cam.EyeLongitude(), -kPi / 2 - 2.0f + kTwoPi, 1e-4f);  // wrapped into (-pi, pi]
}

}  // namespace

TEST(ViewPlacementText, ParsesOnlyWellFormedPlacements) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {"2.35,48.85,2000", true},
      {"8,46,300,75,180", true},
      {"-180,-90,0.5,0", true},
      {nullptr, false},
      {"", false},
      {"2,48", false},
      {"2,48,0", false},
      {"2,91,100", false},
      {"181,0,100", false},
      {"0,0,100,90", false},
      {"0,0,100,10,0,0", false},
      {"0,0,100,", false},
      {"0,0,1e400", false},
      {"0;0;100", false},
      {"0,0,nan", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(ParseViewPlacement(c.text).has_value(), c.ok);
  }
  const auto v = ParseViewPlacement("8,46,300,75,180");
  ASSERT_TRUE(v);
  EXPECT_FLOAT_EQ(v->altitudeKm, 300.0f);
  EXPECT_FLOAT_EQ(v->headingDeg, 180.0f);
}

TEST_F(CameraTest, PlacementJumpsAboveThePointAtTheNextUpdate) {
  const struct {
    float lon, lat, altitudeKm, tilt, heading, earthAngle;
  } cases[] = {{2.35f, 48.85f, 2000, 0, 0, 0.4f}, {8, 46, 300, 75, 0, -1.0f}, {-70, -30, 800, 60, 90, 2.0f}};
  for (const auto& c : cases) {
    CCamera cam = Make();
    cam.PlaceAt(ViewPlacement{c.lon, c.lat, c.altitudeKm, c.tilt, c.heading});
    cam.Update(0.02f, c.earthAngle);
    const float d = Vec3Length(cam.Eye());
    EXPECT_NEAR(d, kR + c.altitudeKm / 100, 1e-3f);
    EXPECT_NEAR(std::asin(cam.Eye().y / d), c.lat * 3.14159265f / 180, 1e-4f);
    const float azimuth = std::atan2(cam.Eye().z, cam.Eye().x);
    EXPECT_NEAR(std::remainder(azimuth - (c.lon * 3.14159265f / 180 + c.earthAngle), 6.2831853f), 0, 1e-4f);
    // The tilt is the angle between straight down and the view; up is perpendicular to the view.
    const Vector3 dir = Vec3Normalize(cam.Target() - cam.Eye());
    EXPECT_NEAR(Angle(dir, -cam.Eye()), c.tilt * 3.14159265f / 180, 1e-3f);
    EXPECT_NEAR(Vec3Dot(dir, Vec3Normalize(cam.Up())), 0, 1e-4f);
    // Heading 0 tilts north, 90 east (towards growing azimuth).
    if (c.tilt > 0) {
      const float towardsNorth = dir.y - Vec3Normalize(cam.Eye()).y * Vec3Dot(dir, Vec3Normalize(cam.Eye()));
      if (c.heading == 0) {
        EXPECT_GT(towardsNorth, 0.1f);
      }
      if (c.heading == 90) {
        EXPECT_NEAR(towardsNorth, 0, 1e-3f);
      }
    }
    EXPECT_FLOAT_EQ(cam.IdleCountdown(), 999.9f - 0.02f);
  }
}

TEST(CameraWheel, AltitudeAfterNotches) {
  const float share = 1.0f - CCamera::kNotchShare;
  const float top = CCamera::kMaxWheelAltitude, bottom = CCamera::kMinWheelAltitude;
  const struct {
    const char* what;
    float altitude, notches, expected;
  } cases[] = {
      {"one notch in", 100.0f, 1, 100.0f * share},
      {"one notch out undoes it", 100.0f * share, -1, 100.0f},
      {"three notches in", 50.0f, 3, 50.0f * share * share * share},
      {"half a notch (fine wheel)", 50.0f, 0.5f, 50.0f * std::sqrt(share)},
      {"no notch", 42.0f, 0, 42.0f},
      {"stops at the lowest altitude", bottom * 1.1f, 2, bottom},
      {"already below it: stays", bottom * 0.5f, 1, bottom * 0.5f},
      {"below it, out: rises", bottom * 0.5f, -1, bottom * 0.5f / share},
      {"stops at the highest altitude", top * 0.9f, -2, top},
      {"already above it, out: stays", top * 2.0f, -1, top * 2.0f},
      {"above it, in: comes down", top * 2.0f, 1, top * 2.0f * share},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(CCamera::WheelAltitude(c.altitude, c.notches), c.expected, c.expected * 1e-5f);
  }
}

TEST_F(CameraTest, WheelZoomsTowardsThePointerAndGlides) {
  const float share = 1.0f - CCamera::kNotchShare;
  CCamera cam = Make();
  cam.SetViewerControls(true);
  Place(cam, {0, 0, -3 * kR});
  // Pointer at the centre: straight down, the goal's altitude follows the table, the eye glides.
  ASSERT_EQ(cam.Input(1, os::WheelInput(2 * 120, 0, 0)), 1);
  EXPECT_NEAR(Vec3Length(cam.GoalEye()) - kR, 2 * kR * share * share, 1e-3f);
  EXPECT_NEAR(Vec3Length(cam.Eye()), 3 * kR, 1e-3f);  // not there yet
  for (int i = 0; i < 600; ++i) cam.Update(0.05f, 0.0f);
  EXPECT_NEAR(Vec3Length(cam.Eye()) - kR, 2 * kR * share * share, 0.05f);
  ASSERT_EQ(cam.Input(1, os::WheelInput(-2 * 120, 0, 0)), 1);
  EXPECT_NEAR(Vec3Length(cam.GoalEye()) - kR, 2 * kR, 1e-2f);

  // Pointer off centre but on the globe: the eye moves along the pointer's ray, so the point
  // under the pointer stays under it.
  CCamera side = Make();
  side.SetViewerControls(true);
  Place(side, {0, 0, -3 * kR});
  Send(side, os::WM_MOUSEMOVE, 550, 300);
  side.Update(0.0f, 0.0f);
  const Vector3 ray = side.PointerRay(), before = side.GoalEye();
  ASSERT_EQ(side.Input(1, os::WheelInput(120, 0, 0)), 1);
  const Vector3 moved = side.GoalEye() - before;
  EXPECT_GT(Vec3Dot(Vec3Normalize(moved), ray), 0.99999f);
  EXPECT_NEAR(Vec3Length(side.GoalEye()) - kR, 2 * kR * share, 1e-3f);
  EXPECT_LT(Vec3Length(side.GoalTarget() - side.Target() - moved), 1e-4f);

  // Pointer beside the globe: towards the centre of view.
  CCamera beside = Make();
  beside.SetViewerControls(true);
  Place(beside, {0, 0, -3 * kR});
  Send(beside, os::WM_MOUSEMOVE, 795, 5);
  beside.Update(0.0f, 0.0f);
  const Vector3 from = beside.GoalEye(), sight = Vec3Normalize(beside.Target() - beside.Eye());
  EXPECT_LT(Vec3Dot(beside.PointerRay(), Vec3Normalize(-from)), std::cos(std::asin(1.0f / 3.0f)));
  ASSERT_EQ(beside.Input(1, os::WheelInput(120, 0, 0)), 1);
  EXPECT_GT(Vec3Dot(Vec3Normalize(beside.GoalEye() - from), sight), 0.99999f);
}

TEST_F(CameraTest, KeysOrbitZoomAndFlyHome) {
  const auto key = [](uint32_t vk) { return os::KeyDownInput(vk); };
  const struct {
    const char* what;
    os::InputMessage input;
    float dLongitude, dLatitude, dAltitudeSign;  // signs of the change in the eye's readouts
  } cases[] = {
      {"left arrow turns west", key(os::VK_LEFT), -1, 0, 0}, {"right arrow turns east", key(os::VK_RIGHT), 1, 0, 0},
      {"up arrow turns north", key(os::VK_UP), 0, 1, 0},     {"down arrow turns south", key(os::VK_DOWN), 0, -1, 0},
      {"page up comes closer", key(os::VK_PRIOR), 0, 0, -1}, {"page down moves away", key(os::VK_NEXT), 0, 0, 1},
      {"plus comes closer", os::CharInput('+'), 0, 0, -1},   {"minus moves away", os::CharInput('-'), 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CCamera cam = Make();
    cam.SetViewerControls(true);
    Place(cam, {0, 0, -3 * kR});
    cam.Update(0.0f, 0.0f);
    const float lon = cam.EyeLongitude(), lat = cam.EyeLatitude(), alt = Vec3Length(cam.GoalEye());
    // Orbiting moves the camera at once, zooming sets the goal the camera glides to.
    ASSERT_EQ(cam.Input(1, c.input), 1);
    const auto sign = [](float v) { return std::fabs(v) < 1e-4f ? 0.0f : (v > 0 ? 1.0f : -1.0f); };
    EXPECT_EQ(sign(WrapPi(cam.EyeLongitude() - lon)), c.dLongitude);
    EXPECT_EQ(sign(cam.EyeLatitude() - lat), c.dLatitude);
    EXPECT_EQ(sign(Vec3Length(cam.GoalEye()) - alt), c.dAltitudeSign);
    EXPECT_FLOAT_EQ(cam.IdleCountdown(), 999.9f);
  }

  // An arrow during a wheel glide turns the glide with it instead of ending it.
  {
    CCamera cam = Make();
    cam.SetViewerControls(true);
    Place(cam, {0, 0, -3 * kR});
    cam.Input(1, os::WheelInput(-120, 0, 0));
    const float goal = Vec3Length(cam.GoalEye());
    cam.Input(1, key(os::VK_LEFT));
    EXPECT_NEAR(Vec3Length(cam.GoalEye()), goal, 1e-3f);
    EXPECT_NEAR(Vec3Length(cam.Eye()), 3 * kR, 1e-3f);
  }

  // Home: the goal is the shipped start view, reached by gliding.
  CCamera cam = Make();
  cam.SetViewerControls(true);
  Place(cam, {0, 0, -3 * kR});
  ASSERT_EQ(cam.Input(1, key(os::VK_HOME)), 1);
  EXPECT_NEAR(cam.GoalEye().x, 155.195f, 1e-3f);
  EXPECT_NEAR(cam.GoalEye().z, 62.344f, 1e-3f);
  EXPECT_TRUE(cam.GoalTarget() == -cam.GoalEye());
  for (int i = 0; i < 2000; ++i) cam.Update(0.05f, 0.0f);
  EXPECT_LT(Vec3Length(cam.Eye() - cam.GoalEye()), 0.5f);
}

TEST_F(CameraTest, ScreensaverTakesNoWheelOrViewerKeys) {
  for (const os::InputMessage& in :
       {os::WheelInput(120, 5, 5), os::KeyDownInput(os::VK_LEFT), os::KeyDownInput(os::VK_HOME),
        os::KeyDownInput(os::VK_PRIOR), os::CharInput('+')}) {
    CCamera cam = Make();
    Place(cam, {0, 0, -3 * kR});
    EXPECT_EQ(cam.Input(1, in), 0);
    EXPECT_TRUE(cam.GoalEye() == Vector3(0, 0, -3 * kR));
  }
}
