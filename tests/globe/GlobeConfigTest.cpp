/*
 * Checks how GlobeConfig reads its stored settings record. Record builds a valid byte image, the
 * tests change single fields in it, and FromSettingsRecord must return clamped values, a randomly
 * picked theme, or nothing when the size, tag or length is wrong.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "globe/GlobeConfig.h"

namespace globe {
namespace {

// Layout: a length word, a 16-byte tag, the main record of 156 bytes at offset 20 and one theme of
// the same size, 332 bytes in all. Field offsets below count from the main record.
std::vector<uint8_t> Record(const char* tag, uint32_t sizeWord) {
  std::vector<uint8_t> r(4 + 16 + 156 + 156, 0);  // main record and a theme after it
  auto put = [&](size_t at, uint32_t v) { std::memcpy(&r[at], &v, 4); };
  put(0, uint32_t(r.size()));
  std::memcpy(&r[4], tag, 16);
  const size_t m = 20;
  put(m + 4, sizeWord);
  put(m + 16, 2 | 4);  // shade ocean, reserved bit
  for (uint32_t k = 0; k < 18; ++k) put(m + 20 + 4 * k, 0x010203 * k);
  put(m + 92, 200);
  put(m + 96, 300);  // out of range: clamped
  put(m + 104, 0x00FF00);
  put(m + 108, 77);
  put(m + 112, 0);  // below the slider range
  put(m + 124, 9000);
  put(m + 128, 30000);
  put(m + 132, 3);
  put(m + 136, 55);
  return r;
}

TEST(GlobeConfig, ReadsTheStoredMainRecord) {
  auto r = Record("SAVECONFIGGLOBE", 156);
  const auto c = GlobeConfig::FromSettingsRecord(r.data(), r.size());
  ASSERT_TRUE(c.has_value());
  // Only the shade bit survives; the reserved bit 4 written by Record is dropped.
  EXPECT_EQ(c->flags, 2u);
  EXPECT_EQ(c->colours[17], 0x010203u * 17);
  EXPECT_EQ(c->landOpacity, 200);
  EXPECT_EQ(c->oceanOpacity, 255);
  EXPECT_EQ(c->lineColour, 0x00FF00u);
  EXPECT_EQ(c->lineOpacity, 77);
  EXPECT_EQ(c->amplify, 1);
  EXPECT_EQ(c->nearKm, 9000);
  EXPECT_EQ(c->farKm, 30000);
  EXPECT_EQ(c->cameraMode, 3);
  EXPECT_EQ(c->speed, 55);
}

TEST(GlobeConfig, ThemeZeroTakesOneOfTheStoredThemesAtRandom) {
  // Main record, theme 0 (no values of its own), themes 1 and 2 with amplification 7 and 9.
  auto record = [](uint32_t count, uint32_t current, size_t themesPresent) {
    std::vector<uint8_t> r = Record("saveconfigglobe", 156);
    r.resize(4 + 16 + 156 * (1 + themesPresent), 0);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(&r[at], &v, 4); };
    put(0, uint32_t(r.size()));
    put(20 + 112, 50);
    put(20 + 140, count);
    put(20 + 144, current);
    // Theme t starts at 20 + 156 * (1 + t), so theme 1 is at 332 and its amplification at 444.
    for (size_t t = 1; t < themesPresent; ++t) put(20 + 156 * (1 + t) + 112, t == 1 ? 7 : 9);
    return r;
  };
  struct Case {
    const char* name;
    uint32_t count, current;
    size_t present;
    std::vector<int> allowed;
  } cases[] = {
      {"random among two", 3, 0, 3, {7, 9}},
      {"only theme 0", 1, 0, 1, {50}},
      {"a chosen theme is the main record", 3, 2, 3, {50}},
      {"themes cut off", 3, 0, 1, {50}},
      {"damaged count", 0x7FFFFFFF, 0, 3, {50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = record(c.count, c.current, c.present);
    std::set<int> seen;
    for (int i = 0; i < 64; ++i) {
      const auto config = GlobeConfig::FromSettingsRecord(r.data(), r.size());
      ASSERT_TRUE(config.has_value());
      seen.insert(config->amplify);
    }
    // Equal sets mean that both themes turned up in the 64 loads and that the main record's 50
    // never did. If both are equally likely, missing one has a chance of 2 in 2^64.
    EXPECT_EQ(seen, std::set<int>(c.allowed.begin(), c.allowed.end()));
  }
}

TEST(GlobeConfig, RejectsForeignOrDamagedRecords) {
  auto wrongSize = Record("saveconfigglobe", 155);
  EXPECT_FALSE(GlobeConfig::FromSettingsRecord(wrongSize.data(), wrongSize.size()));
  // Record copies 16 bytes of the tag, so this shorter one is padded with zeros to that length.
  auto wrongTag = Record("saveconfigmp3\0\0", 156);
  EXPECT_FALSE(GlobeConfig::FromSettingsRecord(wrongTag.data(), wrongTag.size()));
  auto good = Record("saveconfigglobe", 156);
  EXPECT_FALSE(GlobeConfig::FromSettingsRecord(good.data(), 100));
  const uint32_t tooLong = 100000;
  // The length word now claims more bytes than the caller passes.
  std::memcpy(good.data(), &tooLong, 4);
  EXPECT_FALSE(GlobeConfig::FromSettingsRecord(good.data(), good.size()));
  EXPECT_FALSE(GlobeConfig::FromSettingsRecord(nullptr, 0));
}

}  // namespace
}  // namespace globe
