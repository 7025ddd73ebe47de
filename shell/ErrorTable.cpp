#include "shell/ErrorTable.h"

#include <cstring>

namespace shell {
namespace {

struct CodeString {
  HResult code;
  int stringId;
};

constexpr CodeString kErrorTable[] = {
    {kErrFail, 2100},
    {SAVER_E_NODIRECT3D, 2101},
    {SAVER_E_INIT, 2102},
    {SAVER_E_CREATEDEVICE, 2103},
    {SAVER_E_NOCOMPATIBLEDEVICES, 2104},
    {SAVER_E_NOHARDWAREDEVICE, 2105},
    {SAVER_E_NOCAPS, 2106},
    {SAVER_E_NOCAPSDESKTOP, 2107},
    {SAVER_E_MEDIA, 2108},
    {SAVER_E_RESET, 2109},
    {kErrOutOfMemory, 2110},
    {kErrOutOfVideoMemory, 2111},
    {SAVER_E_NOPREVIEW, 2112},
};

struct IdText {
  int id;
  const char* text;
};

constexpr IdText kStrings[] = {
    {2100, "There was an unspecified problem with this program."},
    {2101, "Direct3D 8.0 could not be initialized.  Please install the latest version of DirectX."},
    {2102, "Could not initialize."},
    {2103, "Could not create the Direct3D device."},
    {2104, "Could not find any compatible Direct3D devices."},
    {2105, "No hardware-accelerated Direct3D devices were found."},
    {2106, "Required functionality is not available on your Direct3D hardware accelerator."},
    {2107,
     "Required functionality is not available on your Direct3D hardware accelerator with the current desktop "
     "display settings."},
    {2108, "Could not load required media."},
    {2109, "Could not reset the Direct3D device."},
    {2110, "Not enough memory."},
    {2111, "Not enough video memory."},
    {2112, "No preview available"},
    {2200, "This video adapter supports hardware 3D rendering."},
    {2201,
     "This video adapter supports hardware 3D rendering, but the required functionality not available in "
     "hardware.  A software renderer will be used instead."},
    {2202, "This video adapter supports hardware 3D rendering."},
    {2203, "This video adapter supports hardware 3D rendering."},
    {2204, "This video adapter does not support hardware 3D rendering."},
    {2205, "This video adapter does not support hardware 3D rendering.  "},
    {2206, "This video adapter does not support hardware 3D rendering.  "},
    {2207, "The video adapter supports hardware 3D rendering, but it has been disabled. "},
    {2208, "This video adapter supports hardware 3D rendering, but it has been disabled. "},
    {2209,
     "This video adapter supports hardware 3D rendering, but it has been disabled.  No software renderer is "
     "available."},
    {2210, "The application can use hardware 3D rendering on this monitor."},
    {2211, "The application can use software 3D rendering on this monitor."},
    {2212, "The application cannot be displayed on this monitor."},
};

}  // namespace

const char* ShellString(int id) {
  for (const IdText& s : kStrings)
    if (s.id == id) return s.text;
  return "";
}

int ErrorStringId(HResult code) {
  int id = 2100;
  for (const CodeString& e : kErrorTable)
    if (e.code == code) id = e.stringId;
  return id;
}

bool ErrorText(HResult code, char* text, size_t size) {
  const int id = ErrorStringId(code);
  if (text && size > 0) {
    const char* s = ShellString(id);
    const size_t n = std::min(std::strlen(s), size - 1);
    std::memcpy(text, s, n);
    text[n] = '\0';
  }
  return id != 2100;
}

}  // namespace shell
