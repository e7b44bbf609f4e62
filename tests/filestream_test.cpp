#include "platform/filestream.h"

#include <gtest/gtest.h>

#include <filesystem>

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

}  // namespace
}  // namespace nuvrel
