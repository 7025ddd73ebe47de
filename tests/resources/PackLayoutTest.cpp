// A pack archive written out byte by byte from the documented layout, so that the reader and
// the writer are checked against the format itself rather than against each other.
#include <gtest/gtest.h>

#include <string>

#include "TempDir.h"
#include "resources/Pack.h"
#include "resources/PackTree.h"
#include "resources/PackWriter.h"

namespace {

using namespace std::string_literals;

// A 64-byte name field: the name, its terminating zero and zero padding.
std::string Name(const std::string& name) { return name + std::string(64 - name.size(), '\0'); }

// The tree pack/{Sub/{b.txt, deep/{x.bin}}, a.txt}, entries in pre-order with each directory's
// names in byte order (upper case first). All words little-endian.
std::string FixtureArchive() {
  return
      // Header
      "\xdc\x8a\x67\x15"  //  0 signature word 0x15678adc
      "\x55\x78\x56\x22"  //  4 signature word 0x22567855
      "\xaa\x6d\x35\xf3"  //  8 signature word 0xf3356daa
      "\x59\x34\xa2\xee"  // 12 signature word 0xeea23459
      "\x0c\x3b\x45\x41"  // 16 signature word 0x41453b0c
      "\x1a\xa8\x6c\x16"  // 20 signature word 0x166ca81a
      "\0\0\0\0"s         // 24 zero
      + "\x72\x02\0\0"s   // 28 total length 626 = 44 + 96 x 6 + 6
      + "\x06\0\0\0"s     // 32 N = 6 entries
      + "\0\0\0\0"s       // 36 reserved
      + "\0\0\0\0"s       // 40 reserved
      // Entry 0 at 44: the root directory
      + Name("pack")   //  44 name
      + "\0\0\0\0"s    // 108 no checksum
      + "\0\0\0\0"s    // 112 the root has no directory flag
      + "\x01\0\0\0"s  // 116 files directly inside: a.txt
      + "\x01\0\0\0"s  // 120 subdirectories directly inside: Sub
      + "\0\0\0\0"s    // 124 next: none
      + "\0\0\0\0"s    // 128 previous: none
      + "\0\0\0\0"s    // 132 parent: none
      + "\0\0\0\0"s    // 136 first entry inside: unused for the root
      // Entry 1 at 140: directory Sub
      + Name("Sub")    // 140 name
      + "\0\0\0\0"s    // 204 no checksum
      + "\x01\0\0\0"s  // 208 directory flag
      + "\x01\0\0\0"s  // 212 subdirectories directly inside: deep
      + "\x01\0\0\0"s  // 216 files directly inside: b.txt
      + "\x05\0\0\0"s  // 220 next: a.txt, after the three entries below Sub
      + "\0\0\0\0"s    // 224 previous: none
      + "\0\0\0\0"s    // 228 parent: the root
      + "\x02\0\0\0"s  // 232 first entry inside: b.txt
      // Entry 2 at 236: file Sub/b.txt
      + Name("b.txt")  // 236 name
      + "\x42\0\0\0"s  // 300 checksum of "B"
      + "\0\0\0\0"s    // 304 file
      + "\0\0\0\0"s    // 308 data offset 0
      + "\x01\0\0\0"s  // 312 size 1
      + "\x03\0\0\0"s  // 316 next: deep
      + "\0\0\0\0"s    // 320 previous: none
      + "\x01\0\0\0"s  // 324 parent: Sub
      + "\0\0\0\0"s    // 328 zero for a file
      // Entry 3 at 332: directory Sub/deep
      + Name("deep")   // 332 name
      + "\0\0\0\0"s    // 396 no checksum
      + "\x01\0\0\0"s  // 400 directory flag
      + "\0\0\0\0"s    // 404 subdirectories directly inside: none
      + "\x01\0\0\0"s  // 408 files directly inside: x.bin
      + "\0\0\0\0"s    // 412 next: none
      + "\x02\0\0\0"s  // 416 previous: b.txt
      + "\x01\0\0\0"s  // 420 parent: Sub
      + "\x04\0\0\0"s  // 424 first entry inside: x.bin
      // Entry 4 at 428: file Sub/deep/x.bin
      + Name("x.bin")    // 428 name
      + "\x7f\x01\0\0"s  // 492 checksum 0xff + 0x00 + 0x80 = 0x17f (bytes taken as unsigned)
      + "\0\0\0\0"s      // 496 file
      + "\x01\0\0\0"s    // 500 data offset 1
      + "\x03\0\0\0"s    // 504 size 3
      + "\0\0\0\0"s      // 508 next: none
      + "\0\0\0\0"s      // 512 previous: none
      + "\x03\0\0\0"s    // 516 parent: deep
      + "\0\0\0\0"s      // 520 zero for a file
      // Entry 5 at 524: file a.txt
      + Name("a.txt")  // 524 name
      + "\xd1\0\0\0"s  // 588 checksum of "hi": 0x68 + 0x69
      + "\0\0\0\0"s    // 592 file
      + "\x04\0\0\0"s  // 596 data offset 4
      + "\x02\0\0\0"s  // 600 size 2
      + "\0\0\0\0"s    // 604 next: none
      + "\x01\0\0\0"s  // 608 previous: Sub
      + "\0\0\0\0"s    // 612 parent: the root
      + "\0\0\0\0"s    // 616 zero for a file
      // Data area at 620, in file entry order
      + "B"            // 620 b.txt
      + "\xff\0\x80"s  // 621 x.bin
      + "hi";          // 624 a.txt, ending at 626
}

std::vector<unsigned char> Bytes(const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); }

TEST(PackLayout, ReaderDecodesTheDocumentedBytes) {
  const std::string archive = FixtureArchive();
  ASSERT_EQ(archive.size(), 626u);
  std::string withJunk = archive;
  withJunk.replace(144, 5, "junk!");  // after the terminator of "Sub": bytes that carry no meaning
  TempDir dir;
  for (const std::string& bytes : {archive, withJunk}) {
    WriteBytes(dir.path() / "pack.dat", Bytes(bytes));
    CPack p;
    ASSERT_EQ(p.Open((dir / "pack.dat").c_str()), 6u);
    EXPECT_EQ(p.TotalLength(), 626u);
    EXPECT_EQ(p.DataPosition(), 620u);

    struct FileCase {
      const char* request;
      std::string contents;
    } files[] = {{"pack\\b.txt", "B"}, {"pack\\X.BIN", "\xff\0\x80"s}, {"a.txt", "hi"}};
    for (const FileCase& c : files) {
      std::vector<unsigned char> data;
      EXPECT_EQ(p.ReadWhole(c.request, &data), CPack::kFromArchive) << c.request;
      EXPECT_EQ(data, Bytes(c.contents)) << c.request;
    }

    std::vector<pack::TreeItem> items;
    std::string error;
    ASSERT_TRUE(pack::ListTree(p, &items, &error)) << error;
    struct ItemCase {
      const char* path;
      bool isDirectory;
      uint32_t size;
    } expected[] = {{"pack", true, 0},
                    {"pack/Sub", true, 0},
                    {"pack/Sub/b.txt", false, 1},
                    {"pack/Sub/deep", true, 0},
                    {"pack/Sub/deep/x.bin", false, 3},
                    {"pack/a.txt", false, 2}};
    ASSERT_EQ(items.size(), std::size(expected));
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].path, expected[i].path) << i;
      EXPECT_EQ(items[i].isDirectory, expected[i].isDirectory) << i;
      EXPECT_EQ(items[i].size, expected[i].size) << i;
    }
    EXPECT_TRUE(pack::VerifyChecksums(p, items).empty());
  }
}

TEST(PackLayout, WriterProducesTheDocumentedBytes) {
  TempDir dir;
  const std::filesystem::path root = dir.path() / "src" / "pack";
  WriteText(root / "a.txt", "hi");
  WriteText(root / "Sub" / "b.txt", "B");
  WriteText(root / "Sub" / "deep" / "x.bin", "\xff\0\x80"s);
  std::string error;
  ASSERT_TRUE(pack::WriteArchiveFile(root.string(), dir / "pack.dat", nullptr, &error)) << error;
  const std::vector<unsigned char> written = ReadBytes(dir / "pack.dat");
  const std::vector<unsigned char> expected = Bytes(FixtureArchive());
  ASSERT_EQ(written.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(int(written[i]), int(expected[i])) << "byte " << i;
}

}  // namespace
