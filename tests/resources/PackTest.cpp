#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TempDir.h"
#include "resources/Pack.h"
#include "resources/PackWriter.h"

namespace {

// A small tree: pack/{a.txt, Sub/{place.jpg, deep/x.bin}, place.jpg, z.bin, .hidden}
struct PackFixture : ::testing::Test {
  TempDir dir;
  std::filesystem::path root;
  std::string archive;
  void SetUp() override {
    root = dir.path() / "src" / "pack";
    WriteText(root / "a.txt", "alpha");
    WriteText(root / "Sub" / "place.jpg", "first place");
    WriteText(root / "Sub" / "deep" / "x.bin", "xx");
    WriteText(root / "place.jpg", "second place");
    WriteText(root / "z.bin", "zeta!");
    WriteText(root / ".hidden", "skip me");
    archive = dir / "pack.dat";
    std::string error;
    ASSERT_TRUE(pack::WriteArchiveFile(root.string(), archive, nullptr, &error)) << error;
  }
  std::string ReadAll(CPack& p, const char* name, int* result) {
    std::vector<unsigned char> data;
    *result = p.ReadWhole(name, &data);
    return std::string(data.begin(), data.end());
  }
};

TEST_F(PackFixture, WriterProducesPreOrderDirectoryWithLinksCountsAndChecksums) {
  CPack p;
  ASSERT_EQ(p.Open(archive.c_str()), 8u);
  // Pre-order with names sorted: root, Sub, deep, x.bin, place.jpg(Sub), a.txt, place.jpg, z.bin
  const char* names[] = {"pack", "Sub", "deep", "x.bin", "place.jpg", "a.txt", "place.jpg", "z.bin"};
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(p.EntryAt(i).Name(), names[i]) << i;
  const pack::Entry& rootEntry = p.EntryAt(0);
  EXPECT_EQ(rootEntry.isDirectory, 0u);
  EXPECT_EQ(rootEntry.offsetOrCount1, 3u);  // root: files first
  EXPECT_EQ(rootEntry.sizeOrCount2, 1u);
  EXPECT_EQ(rootEntry.next | rootEntry.previous | rootEntry.parent | rootEntry.firstChild, 0u);
  const pack::Entry& sub = p.EntryAt(1);
  EXPECT_EQ(sub.isDirectory, 1u);
  EXPECT_EQ(sub.offsetOrCount1, 1u);  // one subdirectory
  EXPECT_EQ(sub.sizeOrCount2, 1u);    // one file
  EXPECT_EQ(sub.firstChild, 2u);
  EXPECT_EQ(sub.next, 5u);  // 1 + 1 + three entries below it
  EXPECT_EQ(p.EntryAt(5).previous, 1u);
  EXPECT_EQ(p.EntryAt(3).parent, 2u);
  EXPECT_EQ(p.EntryAt(4).previous, 2u);
  EXPECT_EQ(p.EntryAt(7).next, 0u);
  uint32_t expectedOffset = 0;
  for (uint32_t i = 0; i < 8; ++i) {
    const pack::Entry& e = p.EntryAt(i);
    if (e.isDirectory || i == 0) continue;
    EXPECT_EQ(e.offsetOrCount1, expectedOffset) << i;
    expectedOffset += e.sizeOrCount2;
    std::vector<unsigned char> data;
    ASSERT_TRUE(p.ReadEntryData(i, &data));
    EXPECT_EQ(pack::Checksum(data.data(), data.size()), e.checksum) << i;
  }
  EXPECT_EQ(p.TotalLength(), 44u + 96u * 8u + expectedOffset);
  EXPECT_EQ(ReadBytes(archive).size(), p.TotalLength());
}

TEST_F(PackFixture, LookupByBaseNameIgnoringCaseLaterDuplicateWins) {
  CPack p;
  ASSERT_GT(p.Open(archive.c_str()), 0u);
  int result;
  EXPECT_EQ(ReadAll(p, "pack\\A.TXT", &result), "alpha");
  EXPECT_EQ(result, CPack::kFromArchive);
  EXPECT_EQ(ReadAll(p, "pack\\Place.JPG", &result), "second place");
  EXPECT_EQ(ReadAll(p, "elsewhere\\sub\\z.bin", &result), "zeta!");
  EXPECT_EQ(ReadAll(p, "pack\\missing.bin", &result), "");
  EXPECT_EQ(result, CPack::kNotFound);
}

TEST_F(PackFixture, WholeReadAddsZeroByteAndMaximumCapsTheAmount) {
  CPack p;
  ASSERT_GT(p.Open(archive.c_str()), 0u);
  unsigned char* buffer = nullptr;
  uint32_t length = 99;
  ASSERT_EQ(p.Read("pack\\z.bin", &buffer, &length, 0, 0), CPack::kFromArchive);
  ASSERT_EQ(length, 5u);
  EXPECT_EQ(std::memcmp(buffer, "zeta!\0", 6), 0);
  CPack::FreeBuffer(buffer);

  unsigned char small[16] = {};
  unsigned char* into = small;
  ASSERT_EQ(p.Read("pack\\a.txt", &into, &length, 0, 3), CPack::kFromArchive);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(small)), "alp");
  ASSERT_EQ(p.Read("pack\\a.txt", &into, &length, 0, 10), CPack::kFromArchive);
  EXPECT_EQ(length, 5u);  // a maximum larger than the file reads the file
}

TEST_F(PackFixture, LooseFileFallbackAndArchivedNamesNeverReadFromDisk) {
  ScopedCurrentDir cwd(dir.path());
  WriteText(dir.path() / "pack" / "only-loose.txt", "abcd");
  WriteText(dir.path() / "pack" / "a.txt", "loose alpha");
  CPack p;
  ASSERT_GT(p.Open("pack.dat"), 0u);
  unsigned char* buffer = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(p.Read("pack\\only-loose.txt", &buffer, &length, 0, 0), CPack::kFromLooseFile);
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(std::memcmp(buffer, "abcd\0", 5), 0);
  CPack::FreeBuffer(buffer);

  unsigned char small[16] = {};
  unsigned char* into = small;
  EXPECT_EQ(p.Read("pack\\only-loose.txt", &into, &length, 0, 10), CPack::kFromLooseFile);
  EXPECT_EQ(length, 4u);

  int result;
  EXPECT_EQ(ReadAll(p, "pack\\a.txt", &result), "alpha");

  CPack closed;  // no archive: everything is loose
  EXPECT_EQ(ReadAll(closed, "pack\\a.txt", &result), "loose alpha");
  EXPECT_EQ(result, CPack::kFromLooseFile);
}

// Data files are named the way the program asks for them only up to case, and program paths
// use "\\": both the archive and loose files must still be found.
TEST_F(PackFixture, ArchiveAndLooseFilesAreFoundWhateverTheirCaseOnDisk) {
  ScopedCurrentDir cwd(dir.path());
  std::filesystem::create_directories(dir.path() / "Data");
  std::filesystem::copy_file(archive, dir.path() / "Data" / "PACK.DAT");
  std::filesystem::remove(archive);
  WriteText(dir.path() / "Pack" / "Site.BIN", "sites");
  WriteText(dir.path() / "LOOSE.txt", "top");
  struct OpenCase {
    const char* name;
    uint32_t entries;
  } opens[] = {{"Data\\pack.dat", 8}, {"data\\Pack.Dat", 8}, {"data/pack.dat", 8}, {"data\\pack.dat.gz", 0}};
  for (const OpenCase& c : opens) {
    CPack p;
    EXPECT_EQ(p.Open(c.name), c.entries) << c.name;
  }

  CPack opened;
  ASSERT_EQ(opened.Open("DATA\\PACK.DAT"), 8u);
  CPack closed;
  struct ReadCase {
    const char* name;
    int result;
    const char* contents;
  } reads[] = {{"pack\\site.bin", CPack::kFromLooseFile, "sites"},
               {"PACK\\SITE.bin", CPack::kFromLooseFile, "sites"},
               {"Pack/Site.BIN", CPack::kFromLooseFile, "sites"},
               {"loose.TXT", CPack::kFromLooseFile, "top"},
               {"pack\\site.bin.old", CPack::kNotFound, ""}};
  for (const ReadCase& c : reads) {
    int result;
    EXPECT_EQ(ReadAll(closed, c.name, &result), c.contents) << c.name;
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(ReadAll(opened, c.name, &result), c.contents) << "with an archive open: " << c.name;
    EXPECT_EQ(result, c.result) << "with an archive open: " << c.name;
  }
  int result;
  EXPECT_EQ(ReadAll(opened, "PACK\\Z.BIN", &result), "zeta!");
  EXPECT_EQ(result, CPack::kFromArchive);
}

TEST_F(PackFixture, AppendedArchiveIsFoundOnlyInsideTheScanWindow) {
  std::vector<unsigned char> archiveBytes = ReadBytes(archive);
  struct Case {
    size_t prefix;
    bool found;
  } cases[] = {{0, true},
               {1, true},
               {1024 * 1024, true},
               {2 * 1024 * 1024 - 44 - 96 * 8, true},
               {2 * 1024 * 1024 - 44 - 96 * 8 + 1, false},
               {2 * 1024 * 1024, false}};
  for (const Case& c : cases) {
    std::vector<unsigned char> file(c.prefix, 0x5a);
    file.insert(file.end(), archiveBytes.begin(), archiveBytes.end());
    WriteBytes(dir.path() / "setup.bin", file);
    CPack p;
    EXPECT_EQ(p.Open((dir / "setup.bin").c_str()), c.found ? 8u : 0u) << c.prefix;
    if (!c.found) continue;
    EXPECT_EQ(p.SignaturePosition(), c.prefix);
    int result;
    EXPECT_EQ(ReadAll(p, "z.bin", &result), "zeta!") << c.prefix;
  }
}

TEST_F(PackFixture, FailedOpenKeepsThePreviousArchive) {
  CPack p;
  ASSERT_GT(p.Open(archive.c_str()), 0u);
  WriteText(dir.path() / "junk.bin", "no signature here");
  EXPECT_EQ(p.Open((dir / "junk.bin").c_str()), 0u);
  EXPECT_EQ(p.Open((dir / "missing.bin").c_str()), 0u);
  int result;
  EXPECT_EQ(ReadAll(p, "a.txt", &result), "alpha");
}

TEST(PackDamage, LyingDirectoryNeverReadsOutOfBounds) {
  TempDir dir;
  WriteText(dir.path() / "src" / "f.bin", "0123456789");
  ASSERT_TRUE(pack::WriteArchiveFile((dir.path() / "src").string(), dir / "a.dat", nullptr, nullptr));
  std::vector<unsigned char> bytes = ReadBytes(dir / "a.dat");
  // Entry 1 (f.bin): name without a terminator, data offset and size beyond the file.
  unsigned char* e = &bytes[44 + 96];
  std::memset(e, 'f', 64);
  pack::StoreLe32(e + 72, 5);
  pack::StoreLe32(e + 76, 0xFFFFFFF0u);
  WriteBytes(dir.path() / "b.dat", bytes);
  CPack p;
  ASSERT_EQ(p.Open((dir / "b.dat").c_str()), 2u);
  EXPECT_EQ(p.EntryAt(1).Name(), std::string(64, 'f'));
  std::vector<unsigned char> data;
  EXPECT_EQ(p.ReadWhole(std::string(64, 'F').c_str(), &data), CPack::kFromArchive);
  EXPECT_EQ(std::string(data.begin(), data.end()), "56789");  // what the file holds, no more

  // An entry count larger than the file: not an archive.
  pack::StoreLe32(&bytes[32], 1000);
  WriteBytes(dir.path() / "c.dat", bytes);
  EXPECT_EQ(p.Open((dir / "c.dat").c_str()), 0u);
}

TEST(PackWriter, RejectsNamesTooLongForAnEntry) {
  TempDir dir;
  WriteText(dir.path() / "src" / std::string(64, 'n'), "x");
  std::string error;
  EXPECT_FALSE(pack::WriteArchiveFile((dir.path() / "src").string(), dir / "a.dat", nullptr, &error));
  EXPECT_NE(error.find("63"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "a.dat"));
  EXPECT_FALSE(std::filesystem::exists(dir / "a.dat.tmp"));
}

}  // namespace
