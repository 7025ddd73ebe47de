// The title line's text from ID3 tags: hand-made tags for each version, text encoding and
// unsynchronisation, damaged and oversized tags, and files tagged by the system's own tools.
#include "music/stages/TrackTag.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "MusicTestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Parts are joined in the order given, so tags can be written with their fixed bytes inline.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Seven bits to a byte, highest first, so no size byte has its top bit set: 300 = 2 * 128 + 44
// becomes 0, 0, 2, 44.
Bytes SyncSafe(size_t n) {
  return {uint8_t((n >> 21) & 0x7F), uint8_t((n >> 14) & 0x7F), uint8_t((n >> 7) & 0x7F), uint8_t(n & 0x7F)};
}

Bytes Be32(size_t n) { return {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)}; }

// One frame of the given version; flags only for 2.3 and 2.4.
Bytes Frame(int version, const std::string& id, const Bytes& body, uint16_t flags = 0) {
  // A 2.2 frame has a six-byte header: a three-letter id and a plain 24-bit size. There is no room
  // for flags, so that argument is ignored here.
  if (version == 2)
    return Cat({Text(id), {uint8_t(body.size() >> 16), uint8_t(body.size() >> 8), uint8_t(body.size())}, body});
  // Both later versions have a ten-byte header and differ in the size coding alone. Below 128 the
  // two codings give the same bytes.
  return Cat({Text(id),
              version == 4 ? SyncSafe(body.size()) : Be32(body.size()),
              {uint8_t(flags >> 8), uint8_t(flags)},
              body});
}

// The declared size counts the frames and the zero padding but not the ten header bytes.
Bytes Tag(int version, uint8_t flags, const Bytes& frames, size_t padding = 16) {
  Bytes body = frames;
  body.resize(body.size() + padding, 0);
  return Cat({Text("ID3"), {uint8_t(version), 0, flags}, SyncSafe(body.size()), body});
}

// The leading byte names the text encoding: 0 for Latin-1, 1 and 2 for UTF-16 with and without a
// byte order mark, 3 for UTF-8. Latin-1 text here has no terminator and ends with its frame.
Bytes Latin1(const std::string& s) { return Cat({{0}, Text(s)}); }
Bytes Utf8(const std::string& s) { return Cat({{3}, Text(s), {0}}); }
Bytes Utf16(const std::u16string& s, bool bom, bool littleEndian) {
  Bytes out = {uint8_t(bom ? 1 : 2)};
  if (bom) {
    out.push_back(littleEndian ? 0xFF : 0xFE);
    out.push_back(littleEndian ? 0xFE : 0xFF);
  }
  for (char16_t c : s) {
    if (littleEndian)
      out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8)});
    else
      out.insert(out.end(), {uint8_t(c >> 8), uint8_t(c)});
  }
  out.insert(out.end(), {0, 0});
  return out;
}

// Inserts 0x00 after every 0xFF.
Bytes Unsync(const Bytes& in) {
  Bytes out;
  for (uint8_t b : in) {
    out.push_back(b);
    if (b == 0xFF) out.push_back(0);
  }
  return out;
}

// The path is fixed, so a result of x.mp3 means that the tag gave no usable text and the title
// fell back to the file name.
std::string Show(const Bytes& tag) { return music::DisplayTitle(music::ReadId3v2(tag.data(), tag.size()), "/m/x.mp3"); }

TEST(TrackTag, VersionsEncodingsAndUnsynchronisation) {
  // "Zürich" with a y-diaeresis: 0xFF in Latin-1, which unsynchronisation doubles.
  const std::string zurich = "Z\xFCrich \xFF";
  // Frame sizes are set before stuffing, so a reader has to undo the whole tag first and then walk
  // the frames. The 35 bytes here grow to 36, and the tag size has to count the 36.
  const Bytes v23frames = Cat({Frame(3, "TPE1", Latin1(zurich)), Frame(3, "TIT2", Latin1("Night"))});
  // The body is 7 bytes before stuffing and 8 after. The 2.4 case puts the 7 in front as data
  // length, so the frame size is 12 and the title must come out without the added zero.
  const Bytes v24unsyncBody = Unsync(Latin1("Caf\xE9 \xFF"));
  // Expected titles are single-byte text, artist before title whatever the frame order, with a
  // question mark for characters above 0xFF. The 300-byte picture frame tells the size codings
  // apart: its size bytes 0, 0, 1, 44 would give 172 if read as sync-safe, and the title after it
  // would be missed.
  struct Case {
    const char* name;
    Bytes tag;
    std::string shown;
  } cases[] = {
      {"2.2 Latin-1", Tag(2, 0, Cat({Frame(2, "TT2", Latin1("Song")), Frame(2, "TP1", Latin1("Band"))})),
       "Band - Song"},
      {"2.3 UTF-16 little-endian with BOM",
       Tag(3, 0,
           Cat({Frame(3, "TPE1", Utf16(u"S\u00E3o Paulo", true, true)), Frame(3, "TIT2", Utf16(u"Ok", true, false))})),
       "S\xE3o Paulo - Ok"},
      {"2.3 whole-tag unsynchronisation",
       Cat({Text("ID3"), {3, 0, 0x80}, SyncSafe(Unsync(v23frames).size()), Unsync(v23frames)}), zurich + " - Night"},
      {"2.4 UTF-8 and UTF-16BE",
       Tag(4, 0,
           Cat({Frame(4, "TIT2", Utf8("Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC")),
                Frame(4, "TPE1", Utf16(u"A\u4E2D", false, false))})),
       "A? - Gr\xFC\xDF ?"},
      {"2.4 frame unsynchronisation with data length",
       Tag(4, 0, Cat({Frame(4, "TIT2", Cat({Be32(7), v24unsyncBody}), 0x0003)})), "Caf\xE9 \xFF"},
      {"2.3 extended header and a frame before the text",
       Tag(3, 0x40,
           Cat({Be32(6), {0, 0, 0, 0, 0, 0}, Frame(3, "APIC", Bytes(300, 0xFF)), Frame(3, "TIT2", Latin1("T"))})),
       "T"},
      {"only an artist", Tag(3, 0, Frame(3, "TPE1", Latin1("  Solo  "))), "Solo"},
      {"no text frames", Tag(3, 0, Frame(3, "COMM", Latin1("hello"))), "x.mp3"},
      {"not a tag", Text("RIFF0000WAVEfmt "), "x.mp3"},
      {"version 5", Cat({Text("ID3"), {5, 0, 0}, SyncSafe(20), Frame(3, "TIT2", Latin1("No"))}), "x.mp3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Show(c.tag), c.shown);
  }
}

TEST(TrackTag, VersionOneAndFileNames) {
  Bytes v1 = Text("TAG");
  const auto field = [&](const std::string& s) {
    Bytes f = Text(s);
    f.resize(30, 0);
    v1.insert(v1.end(), f.begin(), f.end());
  };
  field("Title One   ");
  field("Artist");
  // Marker and two fields make 63 bytes; spaces fill the other 65 up to the fixed length of 128.
  // One byte less must give an empty result.
  v1.resize(128, ' ');
  EXPECT_EQ(music::DisplayTitle(music::ReadId3v1(v1.data(), v1.size()), "x"), "Artist - Title One");
  EXPECT_TRUE(music::ReadId3v1(v1.data(), 127).Empty());
  EXPECT_EQ(music::DisplayTitle({}, "/home/u/Music/Caf\xC3\xA9.mp3"), "Caf\xE9.mp3");
  EXPECT_EQ(music::DisplayTitle({}, "C:\\music\\a.mp3"), "a.mp3");
  EXPECT_EQ(music::DisplayTitle({}, "\xE9t\xE9.mp3"), "\xE9t\xE9.mp3");  // already single-byte
}

// A tag cut short keeps the frames that are whole; sizes past the end, a size field with the
// top bit set and a frame claiming gigabytes read nothing beyond the bytes given.
TEST(TrackTag, DamagedTags) {
  const Bytes whole = Tag(3, 0, Cat({Frame(3, "TIT2", Latin1("First")), Frame(3, "TPE1", Latin1("Second"))}), 0);
  // Of 43 bytes 40 are left, which cuts the artist frame's body, so the title stands alone.
  EXPECT_EQ(Show(Bytes(whole.begin(), whole.end() - 3)), "First");
  EXPECT_EQ(Show(Bytes(whole.begin(), whole.begin() + 12)), "x.mp3");
  Bytes badSize = whole;
  // Byte 6 is the top byte of the tag size. With its high bit set the whole tag is refused, unlike
  // the too large but well-formed size below, where the frames present still count.
  badSize[6] = 0x80;
  EXPECT_EQ(Show(badSize), "x.mp3");
  Bytes huge = Tag(3, 0, Frame(3, "TIT2", Latin1("Big")));
  huge[6] = huge[7] = huge[8] = huge[9] = 0x7F;  // 256 MiB declared, a few bytes present
  EXPECT_EQ(Show(huge), "Big");
  Bytes giant = Tag(3, 0, Frame(3, "TIT2", Latin1("Lost")));
  giant[14] = 0x7F;  // the frame's size
  EXPECT_EQ(Show(giant), "x.mp3");
  const Bytes longTitle = Tag(3, 0, Frame(3, "TIT2", Latin1(std::string(5000, 'a'))));
  EXPECT_EQ(Show(longTitle).size(), 255u);
  EXPECT_EQ(Show(Tag(4, 0x40, Frame(4, "TIT2", Latin1("E")))), "x.mp3");  // extended size missing
}

// Files tagged by lame and eyeD3, read from disk as the engine reads them.
TEST(TrackTag, FilesTaggedByTheSystemsTools) {
  if (!musictest::HaveProgram("lame") || !musictest::HaveProgram("eyeD3")) GTEST_SKIP() << "needs lame and eyeD3";
  musictest::TempDir dir;
  const std::string wav = dir.File("a.wav");
  ASSERT_TRUE(musictest::WriteWav(wav, 44100, 2, 0.3));
  struct Case {
    const char* name;
    std::string lameArgs, eyeArgs, shown;
  } cases[] = {
      {"lame ID3v1 only", "--id3v1-only --ta Alpha --tt Beta", "", "Alpha - Beta"},
      {"lame ID3v2 UTF-16", "--id3v2-only --id3v2-utf16 --ta 'M\xC3\xB6tley' --tt Gamma", "", "M\xF6tley - Gamma"},
      {"eyeD3 2.3 UTF-16", "", "--to-v2.3 --encoding utf16 -a 'Bj\xC3\xB6rk' -t 'J\xC3\xB3ga'", "Bj\xF6rk - J\xF3ga"},
      {"eyeD3 2.4 UTF-8", "", "--to-v2.4 --encoding utf8 -a Delta -t '\xC3\x89t\xC3\xA9'", "Delta - \xC9t\xE9"},
      {"no tag", "", "", "no tag.mp3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case name is also the file name, which is why the case without tags expects no tag.mp3.
    // The quotes in the command below keep names with spaces in one piece.
    const std::string mp3 = dir.File(std::string(c.name) + ".mp3");
    ASSERT_TRUE(musictest::Lame(wav, mp3, "-b 128 " + c.lameArgs));
    if (!c.eyeArgs.empty()) {
      const std::string cmd = "eyeD3 --quiet " + c.eyeArgs + " '" + mp3 + "' >/dev/null 2>&1";
      ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    EXPECT_EQ(music::TrackTitle(mp3), c.shown);
  }
  // eyeD3 writes a 3 MB picture before the text frames: they are still found.
  const std::string big = dir.File("big.mp3");
  ASSERT_TRUE(musictest::Lame(wav, big, "-b 128"));
  const std::string jpg = dir.File("cover.jpg");
  ASSERT_TRUE(musictest::WriteFile(jpg, Cat({{0xFF, 0xD8, 0xFF, 0xE0}, Bytes(3 << 20, 0xFF)})));
  // The two runs are joined by &&, so a failure in either one gives a nonzero status.
  const std::string cmd = "eyeD3 --quiet --to-v2.3 --add-image '" + jpg + "':FRONT_COVER '" + big +
                          "' >/dev/null 2>&1 && " + "eyeD3 --quiet -a Late -t Text '" + big + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(music::TrackTitle(big), "Late - Text");
}

}  // namespace
