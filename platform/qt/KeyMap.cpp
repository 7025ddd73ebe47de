#include "platform/qt/KeyMap.h"

#include <Qt>

#include "platform/os/Messages.h"

namespace platform {

uint32_t VirtualKeyFor(int key, bool keypad) {
  if (keypad) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return os::VK_NUMPAD0 + static_cast<uint32_t>(key - Qt::Key_0);
    switch (key) {
      case Qt::Key_Asterisk:
        return os::VK_MULTIPLY;
      case Qt::Key_Plus:
        return os::VK_ADD;
      case Qt::Key_Minus:
        return os::VK_SUBTRACT;
      case Qt::Key_Slash:
        return os::VK_DIVIDE;
      case Qt::Key_Period:
      case Qt::Key_Comma:
        return os::VK_DECIMAL;
      default:
        break;
    }
  }
  if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
    return static_cast<uint32_t>(key);  // same codes
  }
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return os::VK_F1 + static_cast<uint32_t>(key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace:
      return os::VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return os::VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return os::VK_RETURN;
    case Qt::Key_Shift:
      return os::VK_SHIFT;
    case Qt::Key_Control:
      return os::VK_CONTROL;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
      return os::VK_MENU;
    case Qt::Key_Pause:
      return os::VK_PAUSE;
    case Qt::Key_CapsLock:
      return os::VK_CAPITAL;
    case Qt::Key_Escape:
      return os::VK_ESCAPE;
    case Qt::Key_Space:
      return os::VK_SPACE;
    case Qt::Key_PageUp:
      return os::VK_PRIOR;
    case Qt::Key_PageDown:
      return os::VK_NEXT;
    case Qt::Key_End:
      return os::VK_END;
    case Qt::Key_Home:
      return os::VK_HOME;
    case Qt::Key_Left:
      return os::VK_LEFT;
    case Qt::Key_Up:
      return os::VK_UP;
    case Qt::Key_Right:
      return os::VK_RIGHT;
    case Qt::Key_Down:
      return os::VK_DOWN;
    case Qt::Key_Insert:
      return os::VK_INSERT;
    case Qt::Key_Delete:
      return os::VK_DELETE;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      return 0xBB;  // VK_OEM_PLUS
    case Qt::Key_Minus:
      return 0xBD;  // VK_OEM_MINUS
    case Qt::Key_Slash:
      return 0xBF;  // VK_OEM_2
    case Qt::Key_Period:
      return 0xBE;  // VK_OEM_PERIOD
    case Qt::Key_Comma:
      return 0xBC;  // VK_OEM_COMMA
    default:
      return 0;
  }
}

}  // namespace platform
