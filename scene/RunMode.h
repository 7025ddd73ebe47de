#pragma once
// The one mode a run of the program performs.

namespace shell {

enum class RunMode : int {
  Config = 0,          // settings property sheet
  Preview = 1,         // preview inside a parent window named on the command line
  Saver = 2,           // full-screen screensaver, one window per monitor
  Viewer = 3,          // interactive globe in one maximised window
  ChangePassword = 4,  // screensaver password change
};

}  // namespace shell
