// The built-in player as a person meets it in the viewer: music plays at start, a right click
// on the player's hot spot opens its menu, "Next" changes what sounds and what the panel says.
// The sound card is SDL's disk driver, so the test hears what plays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "LiveViewer.h"
#include "resources/Settings.h"
#include "tests/music/MusicTestSupport.h"
#include "tests/music/ViewerSettingsFile.h"

namespace {

using testsupport::At;
using testsupport::CountPixels;
using testsupport::LiveViewer;
using testsupport::Picture;
using testsupport::Rgb;

// The tone in the last quarter second written to the card, from the left channel's zero
// crossings; 0 while too little was written.
double SoundingHz(const std::string& card) {
  const std::vector<uint8_t> bytes = musictest::ReadFile(card);
  const size_t frames = 44100 / 4;
  if (bytes.size() < frames * 4) return 0;
  size_t crossings = 0;
  int16_t last = 0;
  for (size_t i = bytes.size() / 4 * 4 - frames * 4; i + 4 <= bytes.size(); i += 4) {
    const auto s = int16_t(bytes[i] | (bytes[i + 1] << 8));
    if ((s >= 0) != (last >= 0)) ++crossings;
    last = s;
  }
  return double(crossings) / 2 / 0.25;
}

TEST(PlayerJourney, TheMenuOnTheHotSpotGoesToTheNextTrackAndThePanelFollowsTheSound) {
  if (!musictest::HaveProgram("lame")) GTEST_SKIP() << "lame is not installed";
  LiveViewer v(1280, 800);
  if (!v.Ready()) GTEST_SKIP() << "missing: " << v.Missing();
  // Three tracks of one tone each, titled in their tags.
  const double tones[] = {330, 660, 990};
  const char* titles[] = {"Low", "Middle of the three", "High"};
  music::MusicConfig config;
  config.playerEnabled = 1;
  config.spectrumDisplay = 1;
  config.playlistMode = int(music::PlaylistMode::kFileList);
  config.randomize = 0;
  for (int i = 0; i < 3; ++i) {
    const std::string wav = (v.Folder() / "tone.wav").string(),
                      mp3 = (v.Folder() / ("track" + std::to_string(i) + ".mp3")).string();
    ASSERT_TRUE(musictest::WriteToneWav(wav, 44100, 2, 40.0, tones[i]));
    ASSERT_TRUE(musictest::Lame(wav, mp3, std::string("-b 128 --ta Tester --tt '") + titles[i] + "'"));
    config.files.Add(mp3);
  }
  ASSERT_TRUE(musictest::WriteViewerSettingsFile((v.Folder() / CSettings::kFileName).string(), config));
  const std::string card = (v.Folder() / "card.raw").string();
  ASSERT_TRUE(v.Start({"/t"}, {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", card}, {"VELDARIS_NO_DIALOGS", "0"}}))
      << "the viewer showed no picture";
  // At 1280 x 800 the panel's texts stand at the bottom left, "Number n of m" above the title;
  // its invisible hot spot lies just left of the spectrum bars' anchor.
  const uint32_t kTextLeft = 20, kTextRight = 182, kNumberTop = 635, kTitleTop = 665, kRowHeight = 24;
  const int kHotSpotX = 345, kHotSpotY = 720;
  // Pixels of the row that are text in one picture and not in the other (the texts are pale
  // yellow on the widgets' translucent colour).
  auto rowsDiffer = [&](const Picture& a, const Picture& b, uint32_t top) {
    auto text = [](Rgb c) { return c.r > 215 && c.g > 215; };
    int n = 0;
    for (uint32_t y = top; y < top + kRowHeight; ++y)
      for (uint32_t x = kTextLeft; x < kTextRight; ++x) {
        n += text(At(a, x, y)) != text(At(b, x, y));
      }
    return n;
  };
  // The player's menu: a light box at the pointer.
  auto menuPixels = [&](const Picture& p) {
    return CountPixels(p, kHotSpotX - 200, kHotSpotY - 200, kHotSpotX + 200, kHotSpotY + 80,
                       [](Rgb c) { return c.r > 225 && c.g > 225 && c.b > 225; });
  };
  auto chooseFromMenu = [&](int item) {
    v.MoveTo(kHotSpotX, kHotSpotY);
    v.Click(3);
    const Picture menu = v.SettledScreenshot(3);
    for (int i = 0; i <= item; ++i) v.Key("Down");
    v.Key("Return");
    return menu;
  };

  const Picture first = v.SettledScreenshot(6);
  v.Keep(first, "player-first-track");
  EXPECT_NEAR(SoundingHz(card), tones[0], 20);
  // With the panel in the bottom-left corner, the pointer's label reads in the bottom right.
  v.MoveTo(640, 400);
  v.MoveTo(642, 401);
  const Picture hover = v.SettledScreenshot(3);
  v.Keep(hover, "player-hover");
  auto labelText = [](Rgb c) { return c.g > 190 && c.r < 110 && c.b > 80 && c.b < 190; };
  EXPECT_GT(CountPixels(hover, hover.width * 2 / 3, hover.height * 85 / 100, hover.width, hover.height, labelText), 40);
  EXPECT_LT(CountPixels(hover, 0, hover.height * 85 / 100, hover.width / 3, hover.height, labelText), 10)
      << "the pointer's label lies under the player's panel";

  // A right click on the hot spot opens the player's menu; its fifth item is "Next".
  const Picture menu = chooseFromMenu(4);
  v.Keep(menu, "player-menu");
  EXPECT_GT(menuPixels(menu), 8000) << "no menu opened on the hot spot";
  const Picture second = v.SettledScreenshot(4);
  v.Keep(second, "player-second-track");
  EXPECT_NEAR(SoundingHz(card), tones[1], 20) << "Next did not change the track";
  EXPECT_GT(rowsDiffer(first, second, kNumberTop), 30) << "the track number did not follow";
  EXPECT_GT(rowsDiffer(first, second, kTitleTop), 100) << "the title did not follow";

  // "Previous" goes back: the first track sounds and the panel reads as it did.
  chooseFromMenu(0);
  const Picture back = v.SettledScreenshot(4);
  v.Keep(back, "player-back-to-first");
  EXPECT_NEAR(SoundingHz(card), tones[0], 20) << "Previous did not change the track";
  EXPECT_LT(rowsDiffer(first, back, kNumberTop), 10);
  EXPECT_LT(rowsDiffer(first, back, kTitleTop), 10);

  // Elsewhere on the panel a right click opens the colour window of the widget under it, and
  // no player menu.
  v.MoveTo(700, 712);
  v.Click(3);
  const Picture colours = v.SettledScreenshot(3);
  v.Keep(colours, "player-frame-colours");
  EXPECT_LT(menuPixels(colours), 500);
  EXPECT_GT(CountPixels(colours, 0, 0, colours.width, colours.height,
                        [](Rgb c) { return c.r > 200 && c.g < 40 && c.b < 40; }),
            1000)
      << "the colour window did not open";

  // With the pointer back on the hot spot, Escape still closes the viewer.
  v.MoveTo(kHotSpotX, kHotSpotY);
  v.Key("Escape");
  EXPECT_EQ(v.WaitForExit(60), 0);
}

}  // namespace
