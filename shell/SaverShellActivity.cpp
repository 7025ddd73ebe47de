// The activity rules: what each window message does in each mode (input ends the screensaver,
// Escape closes the viewer), the screensaver password check and the orderly shutdown.
#include "platform/os/Registry.h"
#include "platform/os/System.h"
#include "shell/SaverShell.h"

namespace shell {
namespace {

// Turns window messages into state changes and, where the mode allows, into the end of the
// program. WindowMessage sends input to Interrupt, which asks the password verifier if one is
// loaded and then either rebuilds the devices or calls Shutdown. Cases that break go on to
// DefaultProcessing, while those that return a value bypass it. checkingPassword_ is set while the
// verifier runs, so input arriving then cannot start a second check.
constexpr uint32_t kSysCommandNextWindow = 0xF040;
constexpr uint32_t kSysCommandPrevWindow = 0xF050;
constexpr uint32_t kPowerSuspendQuery = 4;
constexpr uintptr_t kPreviewTimer = 1;

}  // namespace

os::LResult CSaverShell::DefaultProcessing(gfx::WindowHandle window, uint32_t message, os::WParam, os::LParam) {
  if (message == os::WM_CLOSE && windows_ && windows_->IsWindow(window)) windows_->DestroyWindow(window);
  return 0;
}

os::LResult CSaverShell::WindowMessage(gfx::WindowHandle window, uint32_t message, os::WParam wParam,
                                       os::LParam lParam) {
  const bool viewer = mode_ == RunMode::Viewer;
  switch (message) {
    case os::WM_DESTROY:
      // Closing a preview ends here: Interrupt ignores that mode, DefaultProcessing destroys the
      // window, and the destruction leads to Shutdown.
      if (mode_ == RunMode::Preview || viewer) Shutdown();
      break;
    case os::WM_PAINT:
      if (device_)
        RunFrame();
      else
        PaintMessage(window);
      return 0;
    case os::WM_CLOSE:
      Interrupt();
      break;
    case os::WM_ERASEBKGND:
      if (!checkingPassword_) {
        // Returning 1 reports the background as erased, so the system does not paint over a
        // picture the device has drawn.
        for (const RenderUnit& unit : units_)
          if (unit.params.deviceWindow == window) return 1;
      }
      break;
    case os::WM_ACTIVATEAPP:
      if (wParam)
        active_ = true;
      else if (viewer)
        active_ = false;
      else
        Interrupt();
      break;
    case os::WM_SETCURSOR:
      if (mode_ == RunMode::Saver && !checkingPassword_) {
        // The flag keeps this to one call, as the system counts ShowCursor calls and sends
        // WM_SETCURSOR on pointer movement.
        if (!cursorHidden_ && windows_) {
          windows_->ShowCursor(false);
          cursorHidden_ = true;
        }
        return 1;
      }
      break;
    case os::WM_KEYDOWN:
      if (!viewer || wParam == os::VK_ESCAPE) Interrupt();
      break;
    case os::WM_LBUTTONDOWN:
    case os::WM_RBUTTONDOWN:
    case os::WM_MBUTTONDOWN:
      if (!viewer) Interrupt();
      break;
    case os::WM_SYSCOMMAND:
      // The system uses the low four bits itself, so they are masked off: 0xF042 becomes 0xF040
      // and matches. Returning 0 swallows the command.
      switch (wParam & 0xFFF0) {
        case kSysCommandNextWindow:
        case kSysCommandPrevWindow:
        case os::SC_CLOSE:
        case os::SC_SCREENSAVE:
          return 0;
      }
      break;
    case os::WM_TIMER:
      // Releases the wait in Create; the timer is stopped at once, so it serves as a single delay.
      waitingForPreview_ = false;
      if (windows_) windows_->KillTimer(window, kPreviewTimer);
      break;
    case os::WM_MOUSEMOVE:
      if (!viewer) {
        const int x = os::GetXParam(lParam), y = os::GetYParam(lParam);
        // Repeated reports of one position do not count. Starting from -1, -1, the first report
        // makes 1 and the sixth change of position makes 6, which passes the limit and interrupts.
        if (x != lastMouseX_ || y != lastMouseY_) {
          lastMouseX_ = x;
          lastMouseY_ = y;
          if (++mouseMoves_ > 5) Interrupt();
        }
      }
      break;
    case os::WM_POWERBROADCAST:
      if (wParam == kPowerSuspendQuery && !passwordVerifier_) Interrupt();
      break;
    case os::WM_USER:
      if (windows_) windows_->SetTimer(window, kPreviewTimer, 500);
      break;
    default:
      break;
  }
  return DefaultProcessing(window, message, wParam, lParam);
}

void CSaverShell::Interrupt() {
  const bool allowed = mode_ == RunMode::Viewer || (mode_ == RunMode::Saver && !checkingPassword_);
  if (!allowed) return;
  if (mode_ == RunMode::Saver && passwordVerifier_) {
    // Frees the screen for the password dialog but keeps the entries in units_, whose stored
    // parameters are needed to make the devices again.
    ReleaseUnitDevices();
    for (const AdapterInfo& a : adapters_)
      if (a.window && windows_) windows_->ShowWindow(a.window, true);
    checkingPassword_ = true;
    const int verified = passwordVerifier_(mainWindow_);
    checkingPassword_ = false;
    // Zero means the password was not accepted, so the saver carries on.
    if (verified == 0) {
      if (windows_ && !cursorHidden_) {
        windows_->ShowCursor(false);
        cursorHidden_ = true;
      }
      // Pointer moves made during the dialog were counted too; without the reset the next small
      // move could ask again.
      mouseMoves_ = 0;
      RecreateUnitsAfterPasswordCheck();
      return;
    }
    units_.clear();
  }
  Shutdown();
}

void CSaverShell::LoadPasswordVerifier() {
  uint32_t usePassword = 0;
  if (!os::RegQueryDword(os::RootKey::CurrentUser, "Control Panel\\Desktop", "ScreenSaveUsePassword", &usePassword) ||
      usePassword == 0)
    return;
  if (os::LibraryAvailable("PASSWORD.CPL") && hooks_.verifyPassword) passwordVerifier_ = hooks_.verifyPassword;
}

void CSaverShell::Shutdown() {
  // Closing the viewer gets here twice, first through Interrupt and then through WM_DESTROY; the
  // second call must do nothing.
  if (shutDown_) return;
  shutDown_ = true;
  ReleaseUnits();
  FinalRelease();
  passwordVerifier_ = nullptr;
  if (windows_) windows_->PostQuitMessage(0);
}

}  // namespace shell
