// The file stream: opening, creating, reading and writing, and the messages
// of each failure with the full path and the system's text.
#include "platform/filestream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/tempdir.h"

namespace nuvrel {
namespace {

// Another program cutting the picture short while it is being read must not
// crash the tool: the lost bytes read as zeros and the bytes say they are
// no longer whole, so the load fails as a read error instead.
TEST(FileStream, PictureCutShortWhileReadIsNoCrash) {
  test::TempDir dir;
  const std::string name = dir.File("picture.bmp");
  test::WriteFile(name, std::string(3 * 65536, '\x11'));
  std::unique_ptr<FileBytes> bytes = TFileStream(name, FileMode::kOpenRead).ReadAll();
  ASSERT_TRUE(bytes->Intact());
  std::filesystem::resize_file(name, 100);
  std::uint64_t sum = 0;
  for (const std::uint8_t byte : bytes->Bytes())
    sum += byte;
  EXPECT_FALSE(bytes->Intact());
  EXPECT_LT(sum, 3u * 65536 * 0x11);
  bytes.reset();

  // The next file read is watched afresh and whole.
  test::WriteFile(name, std::string(70000, '\x01'));
  bytes = TFileStream(name, FileMode::kOpenRead).ReadAll();
  std::uint64_t total = 0;
  for (const std::uint8_t byte : bytes->Bytes())
    total += byte;
  EXPECT_EQ(total, 70000u);
  EXPECT_TRUE(bytes->Intact());
}

TEST(FileStream, TwoFilesReadAtOnceAreBothWhole) {
  test::TempDir dir;
  test::WriteFile(dir.File("a"), std::string(5000, 'a'));
  test::WriteFile(dir.File("b"), std::string(6000, 'b'));
  auto a = TFileStream(dir.File("a"), FileMode::kOpenRead).ReadAll();
  auto b = TFileStream(dir.File("b"), FileMode::kOpenRead).ReadAll();
  EXPECT_EQ(std::string(a->Bytes().begin(), a->Bytes().end()), std::string(5000, 'a'));
  EXPECT_EQ(std::string(b->Bytes().begin(), b->Bytes().end()), std::string(6000, 'b'));
  EXPECT_TRUE(a->Intact());
  EXPECT_TRUE(b->Intact());
}

// Large files are read rather than mapped, the halves of the largest on two
// threads: every byte must come back in its place, whatever the size, and a
// large file read while a small one is mapped is whole too.
TEST(FileStream, LargeFilesReadBackWhole) {
  test::TempDir dir;
  test::WriteFile(dir.File("small"), std::string(6000, 's'));
  auto small = TFileStream(dir.File("small"), FileMode::kOpenRead).ReadAll();
  for (const std::size_t size : {std::size_t{8} << 20, (std::size_t{16} << 20) + 12345}) {
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
      content[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::string name = dir.File("large" + std::to_string(size));
    test::WriteFile(name, content);
    auto bytes = TFileStream(name, FileMode::kOpenRead).ReadAll();
    ASSERT_EQ(bytes->Bytes().size(), size);
    EXPECT_TRUE(
        std::equal(content.begin(), content.end(), bytes->Bytes().begin(),
                   [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
        << size;
    EXPECT_TRUE(bytes->Intact());
  }
  EXPECT_EQ(std::string(small->Bytes().begin(), small->Bytes().end()), std::string(6000, 's'));
}

// A regular file's bytes are the file's, and stay so after the stream is
// closed; an empty file gives no bytes.
TEST(FileStream, ReadAllGivesTheWholeFileAndOutlivesTheStream) {
  test::TempDir dir;
  std::string content;
  for (int i = 0; i < 70000; ++i)
    content += static_cast<char>(i * 31 % 251);
  test::WriteFile(dir.File("picture.bmp"), content);
  test::WriteFile(dir.File("empty.bmp"), std::string());
  std::unique_ptr<FileBytes> bytes;
  {
    TFileStream stream(dir.File("picture.bmp"), FileMode::kOpenRead);
    bytes = stream.ReadAll();
  }
  ASSERT_EQ(bytes->Bytes().size(), content.size());
  EXPECT_TRUE(std::equal(content.begin(), content.end(), bytes->Bytes().begin(),
                         [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
  TFileStream empty(dir.File("empty.bmp"), FileMode::kOpenRead);
  EXPECT_TRUE(empty.ReadAll()->Bytes().empty());
}

}  // namespace
}  // namespace nuvrel
