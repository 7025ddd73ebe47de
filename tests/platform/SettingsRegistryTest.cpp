#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/qt/QtPlatform.h"

namespace {

namespace fs = std::filesystem;
using os::RegistryValue;
using os::RootKey;
using os::ValueType;

class SettingsRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("veldaris_reg_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path UserFile() const { return dir_ / "Tolvane" / "Veldaris.conf"; }
  fs::path MachineFile() const { return dir_ / "Tolvane" / "VeldarisMachine.conf"; }

  static RegistryValue Dword(uint32_t v) {
    return {ValueType::Dword, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}};
  }
  static RegistryValue Text(const std::string& s) { return {ValueType::String, {s.begin(), s.end()}}; }

  fs::path dir_;
};

TEST_F(SettingsRegistryTest, ValuesSurviveANewProcessWithTheirTypes) {
  const std::string key = "Software\\Tolvane\\Veldaris";
  const struct {
    std::string name;
    RegistryValue value;
  } values[] = {
      {"Options", {ValueType::Binary, {0, 1, 0xFF, 0x80, 20}}},
      {"AllScreensSame", Dword(0xFFFFFFFF)},
      {"installdir", Text("/opt/veldaris dir, with comma")},
      {"looks like a dword", Text("dword:00000001")},
      {"looks like binary", Text("hex:01,02")},
      {"high bytes", Text("caf\xE9 \x80")},
      {"", Text("the unnamed value")},
      {".dot", Dword(1)},
      {"a/b\\c%d", Dword(2)},
      {"empty binary", {ValueType::Binary, {}}},
  };
  {
    auto reg = platform::CreateSettingsRegistry();
    for (const auto& v : values) ASSERT_TRUE(reg->SetValue(RootKey::CurrentUser, key, v.name, v.value)) << v.name;
    ASSERT_TRUE(reg->SetValue(RootKey::LocalMachine, key, "machine", Dword(5)));
  }
  EXPECT_TRUE(fs::exists(UserFile()));
  EXPECT_TRUE(fs::exists(MachineFile())) << "machine-wide values live in their own file";

  auto reg = platform::CreateSettingsRegistry();
  for (const auto& v : values) {
    RegistryValue got;
    ASSERT_TRUE(reg->QueryValue(RootKey::CurrentUser, key, v.name, &got)) << v.name;
    EXPECT_EQ(got.type, v.value.type) << v.name;
    EXPECT_EQ(got.data, v.value.data) << v.name;
  }
  EXPECT_EQ(reg->ValueNames(RootKey::CurrentUser, key).size(), std::size(values));
  EXPECT_FALSE(reg->QueryValue(RootKey::CurrentUser, key, "machine", nullptr));
  EXPECT_TRUE(reg->QueryValue(RootKey::LocalMachine, key, "machine", nullptr));
}

TEST_F(SettingsRegistryTest, KeysMatchIgnoringCaseAndEmptyKeysPersist) {
  {
    auto reg = platform::CreateSettingsRegistry();
    ASSERT_TRUE(reg->SetValue(RootKey::CurrentUser, "Software\\Tolvane\\Veldaris\\Screen 1", "Width", Dword(800)));
    ASSERT_TRUE(reg->CreateKey(RootKey::CurrentUser, "Software\\Tolvane\\Veldaris\\Mp3player"));
    ASSERT_TRUE(reg->SetValue(RootKey::CurrentUser, "SOFTWARE\\tolvane\\VELDARIS\\screen 1", "WIDTH", Dword(1024)));
  }
  auto reg = platform::CreateSettingsRegistry();
  RegistryValue v;
  ASSERT_TRUE(reg->QueryValue(RootKey::CurrentUser, "software\\tolvane\\veldaris\\Screen 1", "width", &v));
  EXPECT_EQ(v.data, Dword(1024).data);
  auto subKeys = reg->SubKeys(RootKey::CurrentUser, "Software\\Tolvane\\Veldaris");
  std::sort(subKeys.begin(), subKeys.end());
  EXPECT_EQ(subKeys, (std::vector<std::string>{"Mp3player", "Screen 1"}));
  EXPECT_EQ(reg->ValueNames(RootKey::CurrentUser, "Software\\Tolvane\\Veldaris\\Screen 1"),
            std::vector<std::string>{"Width"});
  EXPECT_TRUE(reg->ValueNames(RootKey::CurrentUser, "Software\\Tolvane\\Veldaris\\Mp3player").empty());

  ASSERT_TRUE(reg->DeleteValue(RootKey::CurrentUser, "Software\\Tolvane\\Veldaris\\Screen 1", "Width"));
  EXPECT_TRUE(reg->KeyExists(RootKey::CurrentUser, "Software\\Tolvane\\Veldaris\\Screen 1"));
  ASSERT_TRUE(reg->DeleteKey(RootKey::CurrentUser, "Software\\Tolvane"));
  EXPECT_FALSE(platform::CreateSettingsRegistry()->KeyExists(RootKey::CurrentUser, "Software\\Tolvane\\Veldaris"));
}

TEST_F(SettingsRegistryTest, WritesReplaceTheFileWholeAndADamagedFileIsSurvived) {
  fs::create_directories(UserFile().parent_path());
  {
    std::ofstream damaged(UserFile(), std::ios::binary);
    damaged << "[Software\n\x01\x02garbage=\xFF\xFE\n[]\n=value\nWidth=dword:zz\n";
  }
  auto reg = platform::CreateSettingsRegistry();
  ASSERT_TRUE(reg->SetValue(RootKey::CurrentUser, "Software\\Tolvane\\Veldaris", "AllScreensSame", Dword(1)));
  // Nothing but the store itself is left behind: the write went through a temporary file.
  for (const auto& entry : fs::directory_iterator(UserFile().parent_path())) {
    EXPECT_TRUE(entry.path() == UserFile() || entry.path() == MachineFile() || entry.path().extension() == ".lock")
        << entry.path();
  }
  RegistryValue v;
  ASSERT_TRUE(platform::CreateSettingsRegistry()->QueryValue(RootKey::CurrentUser, "Software\\Tolvane\\Veldaris",
                                                             "AllScreensSame", &v));
  EXPECT_EQ(v.data, Dword(1).data);
}

}  // namespace
