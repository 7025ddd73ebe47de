// Code-page conversion and the factbook text helpers.
#include "Countries.h"
#include "Cp1252.h"

#include <gtest/gtest.h>

using namespace geodata;

// Checks text conversion between UTF-8 and code page 1252, and the parsing of factbook strings
// into numbers, coordinates and plain text. A letter spelt plainly still counts as exact; only a
// "?" in the output marks a loss.
TEST(Cp1252, ConvertsTransliteratesAndMarksLoss) {
  struct Case {
    const char* utf8;
    const char* cp;
    bool exact;
  } cases[] = {
      {"Z\xC3\xBCrich", "Z\xFCrich", true},
      {"S\xC3\xA3o Paulo", "S\xE3o Paulo", true},
      {"\xC5\x81\xC3\xB3\x64\xC5\xBA", "L\xF3\x64z", true},            // Lodz: L-stroke and z-acute spelt plainly
      {"\xE2\x82\xAC \xC5\x92 \xE2\x80\x94", "\x80 \x8C \x97", true},  // euro, OE, em dash
      {"H\xE1\xBB\x93 Ch\xC3\xAD Minh", "Ho Ch\xED Minh", true},
      {"Bucure\xC8\x99ti", "Bucuresti", true},
      {"\xE6\x9D\xB1\xE4\xBA\xAC", "??", false},
      {"bad \xC3", "bad ?", false},
      {"bad \x80x", "bad ?x", false},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected value, so the check passes only if the call sets the
    // flag.
    bool exact = !c.exact;
    std::string out = Utf8ToCp1252(c.utf8, &exact);
    EXPECT_EQ(out, c.cp) << c.utf8;
    EXPECT_EQ(exact, c.exact) << c.utf8;
  }
  EXPECT_EQ(Cp1252ToUtf8("Z\xFCrich \x80"), "Z\xC3\xBCrich \xE2\x82\xAC");
}

TEST(Factbook, QuantitiesCoordinatesAndMarkup) {
  EXPECT_DOUBLE_EQ(ParseQuantity("7,256,490,011 (July 2015 est.)"), 7256490011.0);
  // The word after the number scales it, while commas are dropped and any later quantity in the
  // text is ignored.
  EXPECT_DOUBLE_EQ(ParseQuantity("510.072 million sq km"), 510072000.0);
  EXPECT_DOUBLE_EQ(ParseQuantity("643,801 sq km; 551,500 sq km (metropolitan France)"), 643801.0);
  EXPECT_DOUBLE_EQ(ParseQuantity("none"), 0.0);
  double lat = 0, lon = 0;
  ASSERT_TRUE(ParseCoordinates("12 50 S, 45 10 E", &lat, &lon));
  // Degrees and minutes, negative for south: -(12 + 50 / 60) = -12.8333.
  EXPECT_NEAR(lat, -12.8333, 1e-3);
  EXPECT_NEAR(lon, 45.1667, 1e-3);
  ASSERT_TRUE(ParseCoordinates("38 00 N, 97 00 W", &lat, &lon));
  EXPECT_DOUBLE_EQ(lon, -97.0);
  EXPECT_FALSE(ParseCoordinates("somewhere", &lat, &lon));
  EXPECT_EQ(StripMarkup("<p>Rich &amp; <b>poor</b></p>\n<p>x</p>"), "Rich & poor x");
}
