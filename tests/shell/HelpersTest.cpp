/*
 * Checks the shell's small helpers one by one: message lookup by error code and string id, the
 * application timer, the stored options block and the PNG encoder. Each test builds its own
 * objects and compares results with literal values. The timer tests run on a local variable that
 * stands in for the clock, so time moves just when the test assigns it. The options test swaps the
 * registry backend for an in-memory one before it reads or writes, and its steps depend on order,
 * since each stored value replaces the one before.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "StoredPng.h"
#include "platform/os/Registry.h"
#include "shell/AppTimer.h"
#include "shell/ErrorTable.h"
#include "shell/PngWriter.h"
#include "shell/ShellOptions.h"

namespace shell {
namespace {

using testsupport::DecodeStoredPng;

TEST(ErrorTable, EveryCodeFindsItsText) {
  struct Case {
    HResult code;
    int id;
  } const cases[] = {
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
      {SAVER_E_DEVICEOBJECTS, 2100},
      {0, 2100},
      {static_cast<HResult>(0x12345678), 2100},
  };
  // Id 2100 is the catch-all: zero, an unknown code and SAVER_E_DEVICEOBJECTS end there. ErrorText
  // still fills the buffer for it but returns false, which tells a caller that the text is not
  // specific. kErrFail returns false as well, because it maps to 2100 too.
  for (const Case& c : cases) {
    char text[400];
    const bool specific = ErrorText(c.code, text, sizeof text);
    EXPECT_EQ(ErrorStringId(c.code), c.id) << std::hex << c.code;
    EXPECT_EQ(specific, c.id != 2100);
    EXPECT_STREQ(text, ShellString(c.id)) << std::hex << c.code;
  }
  // Eight bytes hold seven characters and the terminator, so "No preview available" is cut to "No
  // prev" and still ends properly.
  char tiny[8];
  ErrorText(SAVER_E_NOPREVIEW, tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "No prev");
}

TEST(ErrorTable, StringTableTexts) {
  // Whole texts, blanks included: several share a start and differ only at the end.
  struct Case {
    // The last four rows sit just outside the ranges 2100 to 2112 and 2200 to 2212. They must give
    // an empty text, not a neighbour's.
    int id;
    const char* text;
  } const cases[] = {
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
      {2099, ""},
      {2113, ""},
      {2199, ""},
      {2213, ""},
  };
  // Wrapping the result in std::string makes this compare characters, not pointers.
  for (const Case& c : cases) EXPECT_EQ(std::string(ShellString(c.id)), c.text) << c.id;
}

TEST(AppTimer, CommandsFollowTheClock) {
  double now = 10.0;
  // The timer calls this lambda for the time and the lambda refers to now, so assigning now moves
  // the clock.
  AppTimer timer([&] { return now; });
  timer(TimerCommand::Reset);
  now = 12.5;
  EXPECT_FLOAT_EQ(timer(TimerCommand::GetAppTime), 2.5f);
  // Asking for the application time just before did not use up the interval, which is still 12.5 -
  // 10.0 = 2.5. This query does restart it, so the next one, at 13.0, sees only 0.5.
  EXPECT_FLOAT_EQ(timer(TimerCommand::GetElapsedTime), 2.5f);
  now = 13.0;
  EXPECT_FLOAT_EQ(timer(TimerCommand::GetElapsedTime), 0.5f);
  EXPECT_FLOAT_EQ(timer(TimerCommand::GetAbsoluteTime), 13.0f);

  // Stopped: time stands still except for absolute time; advance steps 0.1 s.
  timer(TimerCommand::Stop);
  // The stop came at 13.0 with the base at 10.0, so the application time stays at 3.0 however far
  // the clock runs on.
  now = 20.0;
  EXPECT_FLOAT_EQ(timer(TimerCommand::GetAppTime), 3.0f);
  EXPECT_FLOAT_EQ(timer(TimerCommand::GetElapsedTime), 0.0f);
  EXPECT_FLOAT_EQ(timer(TimerCommand::GetAbsoluteTime), 20.0f);
  timer(TimerCommand::Advance);
  EXPECT_NEAR(timer(TimerCommand::GetAppTime), 3.1f, 1e-5);
  EXPECT_NEAR(timer(TimerCommand::GetElapsedTime), 0.1f, 1e-5);

  // Started again: the stopped span does not count, the single step does.
  timer(TimerCommand::Start);
  // Start came at 20.0 with 3.1 s on the timer, so one second later it reads 4.1. The elapsed time
  // counts from the start too, giving 1.0 and not the whole stopped span.
  now = 21.0;
  EXPECT_NEAR(timer(TimerCommand::GetAppTime), 4.1f, 1e-5);
  EXPECT_NEAR(timer(TimerCommand::GetElapsedTime), 1.0f, 1e-5);
}

TEST(AppTimer, AdvanceMovesOnlyTheStopTime) {
  double now = 0;
  AppTimer timer([&] { return now; });
  timer(TimerCommand::Reset);
  now = 1.0;
  timer(TimerCommand::Advance);  // a running clock keeps running
  now = 2.0;
  EXPECT_FLOAT_EQ(timer(TimerCommand::GetAppTime), 2.0f);
  EXPECT_FLOAT_EQ(timer(TimerCommand::GetElapsedTime), 2.0f);
  timer(TimerCommand::Start);  // nothing was stopped, so the base stays
  now = 3.0;
  EXPECT_FLOAT_EQ(timer(TimerCommand::GetAppTime), 3.0f);

  // The stop time is set afresh by a stop; steps accumulate on it.
  timer(TimerCommand::Stop);
  now = 9.0;
  // The stop at 3.0 dropped the step made while the clock was running, so these two give 3.2, not
  // 3.3.
  timer(TimerCommand::Advance);
  timer(TimerCommand::Advance);
  EXPECT_NEAR(timer(TimerCommand::GetAppTime), 3.2f, 1e-5);
  EXPECT_FLOAT_EQ(timer(TimerCommand::GetAbsoluteTime), 9.0f);
}

TEST(ShellOptions, ShortValuesReplaceTheStartLongOnesAreIgnored) {
  // A fresh in-memory registry starts without an "Options" value and keeps the test away from the
  // user's real settings.
  os::SetRegistryBackend(os::CreateMemoryRegistry());
  const std::string key = "Software\\Tolvane\\Veldaris";
  ShellOptions defaults;
  EXPECT_TRUE(defaults.Dither());
  float first;
  // The block is raw bytes, so its leading float is copied out; reading it through a cast pointer
  // could break alignment and aliasing rules.
  std::memcpy(&first, defaults.Bytes().data(), 4);
  EXPECT_FLOAT_EQ(first, 60.0f);

  // 24 bytes is more than the block holds. The value is refused as a whole, not cut to fit, so the
  // defaults stay.
  os::RegSetBinary(os::RootKey::CurrentUser, key, "Options", std::vector<uint8_t>(24, 0));
  ShellOptions longValue;
  longValue.Read(key);
  EXPECT_EQ(longValue.Bytes(), defaults.Bytes());

  // A 12-byte value covers bytes 0 to 11 only. The dither setting lives in byte 12, so it keeps
  // its default.
  os::RegSetBinary(os::RootKey::CurrentUser, key, "Options", std::vector<uint8_t>(12, 0xAB));
  ShellOptions shortValue;
  shortValue.Read(key);
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(shortValue.Bytes()[i], 0xAB);
  EXPECT_TRUE(shortValue.Dither());

  // A value of exactly the block's length is accepted, so clearing byte 12 turns dithering off.
  std::vector<uint8_t> noDither(defaults.Bytes().begin(), defaults.Bytes().end());
  noDither[12] = 0;
  os::RegSetBinary(os::RootKey::CurrentUser, key, "Options", noDither);
  ShellOptions off;
  off.Read(key);
  EXPECT_FALSE(off.Dither());
  // Writing after reading has to store the same bytes at the same length, or a load and save would
  // alter the user's options.
  off.Write(key);
  std::vector<uint8_t> stored;
  ASSERT_TRUE(os::RegQueryBinary(os::RootKey::CurrentUser, key, "Options", &stored));
  EXPECT_EQ(stored, noDither);
}

TEST(PngWriter, RoundTripsPixelsAcrossSeveralBlocks) {
  // A stored deflate block carries at most 65,535 bytes, so an image this size makes the encoder
  // split its data. A smaller one would not exercise the split.
  const uint32_t w = 200, h = 150;  // 90 kB of rows: two stored blocks
  std::vector<uint32_t> pixels(w * h);
  // The product wraps at 32 bits and the shift leaves 24 bits of colour under a full alpha byte.
  // Pixel 0 is 0xFF000000 and pixel 1 is 0xFF9E3779, so misplaced rows or bytes show up.
  for (uint32_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | (i * 2654435761u >> 8);
  const std::vector<uint8_t> png = EncodePng(pixels.data(), w, h);
  ASSERT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
  uint32_t dw = 0, dh = 0;
  std::vector<uint32_t> decoded;
  ASSERT_TRUE(DecodeStoredPng(png, &dw, &dh, &decoded));
  EXPECT_EQ(decoded, pixels);
  EXPECT_EQ(dw, w);
  EXPECT_EQ(dh, h);
  // A file that cannot be created is reported through the return value.
  EXPECT_FALSE(WritePng("/nonexistent-dir/x.png", pixels.data(), w, h));
}

}  // namespace
}  // namespace shell
