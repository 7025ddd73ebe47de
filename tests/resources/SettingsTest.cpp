#include <gtest/gtest.h>

#include <cstring>

#include "TempDir.h"
#include "platform/base/StartupDirectory.h"
#include "platform/os/Registry.h"
#include "resources-data/DefaultResources.h"
#include "resources/Settings.h"

namespace {

struct SettingsFixture : ::testing::Test {
  TempDir dir;
  std::unique_ptr<ScopedCurrentDir> cwd;
  void SetUp() override {
    os::SetRegistryBackend(os::CreateMemoryRegistry());
    base::SetStartupDirectory(dir.path().string());
    cwd = std::make_unique<ScopedCurrentDir>(dir.path());
  }
  void TearDown() override {
    rcdata::ClearOverrides();
    base::SetStartupDirectory("");
  }
  static std::vector<unsigned char> Default() {
    rcdata::Resource r;
    EXPECT_TRUE(rcdata::Find("VELDARIS.INI", &r));
    return std::vector<unsigned char>(r.data, r.data + r.size);
  }
  static const std::vector<unsigned char>& Stored(SettingsPart* part) {
    return static_cast<StoredSettingsRecord*>(part)->Bytes();
  }
};

TEST_F(SettingsFixture, DefaultResourceHasTheFileLayout) {
  std::vector<unsigned char> bytes = Default();
  ASSERT_GT(bytes.size(), 20u);
  EXPECT_EQ(record::Le32(&bytes[4]), 20u);
  uint32_t g = record::Le32(&bytes[20]);
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[24]), "saveconfigglobe");
  EXPECT_EQ(record::Le32(&bytes[20 + 20 + 4]), 156u);  // main record size
  EXPECT_EQ(record::Le32(&bytes[20 + 20 + 140]), 5u);  // themes: "random" and four of ours
  EXPECT_EQ((g - 20 - 156 * 6 - 56), std::string("Relief.Atlas.Desert.Ice.").size() + 1);
  uint32_t m = record::Le32(&bytes[20 + g]);
  EXPECT_EQ(m, 1194u);
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[20 + g + 4]), "saveconfigmp3");
  EXPECT_EQ(bytes.size(), 20u + g + m);
}

TEST_F(SettingsFixture, MissingFileUsesTheResourceAndWriteRoundTrips) {
  CSettings settings;
  ASSERT_TRUE(settings.Load());
  std::vector<unsigned char> def = Default();
  EXPECT_EQ(settings.SaveBytes(), def);
  ASSERT_TRUE(settings.Write());
  EXPECT_EQ(ReadBytes(dir.path() / "Veldaris.ini"), def);

  rcdata::OverrideForTesting("Veldaris.ini", std::nullopt);
  std::filesystem::remove(dir.path() / "Veldaris.ini");
  CSettings none;
  EXPECT_FALSE(none.Load());
  EXPECT_TRUE(Stored(none.Globe()).empty());
}

TEST_F(SettingsFixture, HeaderIsIgnoredUpperCaseTagsLoadForeignRecordsAreSkipped) {
  std::vector<unsigned char> bytes = Default();
  uint32_t g = record::Le32(&bytes[20]);
  for (size_t i = 0; i < 20; ++i) bytes[i] = 0xEE;
  std::memcpy(&bytes[24], "SAVECONFIGGLOBE", 15);
  std::memcpy(&bytes[20 + g + 4], "savecOTHERmp3", 13);
  WriteBytes(dir.path() / "Veldaris.ini", bytes);
  CSettings settings;
  ASSERT_TRUE(settings.Load());
  EXPECT_EQ(Stored(settings.Globe()).size(), g);
  EXPECT_TRUE(Stored(settings.Music()).empty());
}

TEST_F(SettingsFixture, InstallDirRedirectsTheStartupDirectory) {
  TempDir install;
  WriteBytes(install.path() / "Veldaris.ini", Default());
  os::RegSetString(os::RootKey::CurrentUser, "Software\\Tolvane\\Veldaris", "installdir", install.path().string());
  rcdata::OverrideForTesting("Veldaris.ini", std::nullopt);
  CSettings settings;
  ASSERT_TRUE(settings.Load());
  EXPECT_EQ(base::StartupDirectory(), install.path().string());
  EXPECT_EQ(std::filesystem::current_path(), install.path());
  EXPECT_FALSE(Stored(settings.Globe()).empty());

  // A value longer than the 260-byte buffer is not taken.
  base::SetStartupDirectory(dir.path().string());
  os::RegSetString(os::RootKey::CurrentUser, "Software\\Tolvane\\Veldaris", "installdir", std::string(300, 'x'));
  CSettings other;
  other.Load();
  EXPECT_EQ(base::StartupDirectory(), dir.path().string());
}

TEST_F(SettingsFixture, TruncatedAndOversizedFiles) {
  std::vector<unsigned char> bytes = Default();
  for (size_t cut : {0u, 19u, 21u, 600u, 1100u}) {
    WriteBytes(dir.path() / "Veldaris.ini", std::vector<unsigned char>(bytes.begin(), bytes.begin() + cut));
    CSettings settings;
    EXPECT_TRUE(settings.Load()) << cut;  // the file exists: no fallback to the resource
    EXPECT_TRUE(Stored(settings.Music()).empty()) << cut;
  }
  // A record larger than the write buffer cannot be saved; the old file stays.
  std::vector<unsigned char> big(200000, 0);
  record::PutLe32(&big[20], 199980);
  std::memcpy(&big[24], "saveconfigglobe", 16);
  WriteBytes(dir.path() / "Veldaris.ini", big);
  CSettings settings;
  settings.Load();
  EXPECT_FALSE(settings.Write());
  EXPECT_EQ(ReadBytes(dir.path() / "Veldaris.ini").size(), big.size());
}

}  // namespace
