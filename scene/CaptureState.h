#pragma once
// Which part holds the mouse. One value for the process: only one render unit takes input.

namespace scene {

enum Capture : int { kCaptureNone = 1, kCaptureGlobe = 2, kCaptureMusicPanel = 3 };

// The one capture state; the scene root switches it as parts take and release the mouse.
int& CaptureState();

}  // namespace scene
