// Every file of the public BMP suite through the reader and the clue
// generator. Good files (g/) must give the clue text of their reference PNG;
// bad files (b/) must fail with one of the reader's messages or, where they
// are listed as loading, give the clue text of their pixels; questionable
// files (q/) must do what the golden list below says, with its checksum.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>

#include "clues/cluetext.h"
#include "graphics/bitmap.h"
#include "platform/exceptions.h"
#include "tests/support/grid.h"
#include "tests/support/tempdir.h"

namespace nuvrel {
namespace {

const std::filesystem::path kSuite = NUVREL_BMPSUITE_DIR;

// What a file gives: "ok" and its clue text, or the failure's message.
struct Outcome {
  std::string result;
  std::string text;
};

Outcome Load(const std::filesystem::path& file) {
  const std::string bytes = test::ReadFile(file.string());
  TBitmap bitmap;
  try {
    bitmap.LoadFromBytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  } catch (const Exception& e) {
    return {e.Message(), ""};
  }
  return {"ok", BuildClueText(bitmap)};
}

// The clue text of a PNG by the same black rule: red, green and blue all 0.
std::string ClueTextOfPng(const std::filesystem::path& png) {
  const QImage image(QString::fromStdString(png.string()));
  if (image.isNull()) return "cannot read " + png.string();
  test::Grid grid(image.height(), std::string(image.width(), '.'));
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      if (qRed(pixel) == 0 && qGreen(pixel) == 0 && qBlue(pixel) == 0) grid[y][x] = '#';
    }
  }
  return test::ReferenceClueText(grid, image.width());
}

// 64-bit FNV-1a, written as 16 hex digits: the checksum of the golden list.
std::string Checksum(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

// The PNG that shows a file, where its name is not the file's own.
const std::map<std::string, std::string> kSharedReference = {
    {"pal8-0", "pal8"},
    {"pal8rle", "pal8"},
    {"pal8topdown", "pal8"},
    {"pal8os2", "pal8"},
    {"pal8v4", "pal8"},
    {"pal8v5", "pal8"},
    {"pal4rle", "pal4"},
    {"pal1wb", "pal1"},
    {"rgb16bfdef", "rgb16"},
    {"rgb16-565pal", "rgb16-565"},
    {"rgb24pal", "rgb24"},
    {"rgb32", "rgb24"},
    {"rgb32bf", "rgb24"},
    {"rgb32bfdef", "rgb24"},
    {"pal8nonsquare", "pal8nonsquare-e"},
};

std::vector<std::string> Files(const char* folder) {
  std::vector<std::string> names;
  const auto dir = kSuite / folder;
  if (!std::filesystem::is_directory(dir)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".bmp") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

#define SKIP_WITHOUT_SUITE()                                                        \
  if (!std::filesystem::is_directory(kSuite)) {                                     \
    GTEST_SKIP() << "the BMP suite is not at " << kSuite << "; nothing to compare"; \
  }

TEST(BmpSuite, GoodFilesGiveTheClueTextOfTheirReference) {
  SKIP_WITHOUT_SUITE();
  const auto names = Files("g");
  EXPECT_FALSE(names.empty());
  for (const std::string& name : names) {
    const auto shared = kSharedReference.find(name);
    const std::string png = shared == kSharedReference.end() ? name : shared->second;
    const Outcome got = Load(kSuite / "g" / (name + ".bmp"));
    ASSERT_EQ(got.result, "ok") << name;
    EXPECT_EQ(got.text, ClueTextOfPng(kSuite / "html" / (png + ".png"))) << name;
  }
}

struct Golden {
  const char* file;       // folder and name
  const char* result;     // "ok" or the message
  const char* checksum;   // of the clue text, when it loads
  const char* reference;  // a PNG in html/ that must give the same clue text, or ""
  const char* reason;
};

// The decision for every bad and questionable file, and why.
const Golden kGolden[] = {
#include "tests/conformance/golden.inc"
};

TEST(BmpSuite, BadAndQuestionableFilesDoWhatTheGoldenListSays) {
  SKIP_WITHOUT_SUITE();
  std::map<std::string, const Golden*> golden;
  for (const Golden& g : kGolden)
    golden[g.file] = &g;
  const bool print = std::getenv("NUVREL_PRINT_GOLDEN") != nullptr;
  for (const char* folder : {"b", "q"}) {
    for (const std::string& name : Files(folder)) {
      const std::string key = std::string(folder) + "/" + name;
      const Outcome got = Load(kSuite / folder / (name + ".bmp"));
      const std::string sum = got.result == "ok" ? Checksum(got.text) : "";
      if (print) {
        std::printf("    {\"%s\", \"%s\", \"%s\", \"\", \"\"},\n", key.c_str(), got.result.c_str(),
                    sum.c_str());
      }
      const auto it = golden.find(key);
      if (it == golden.end()) {
        ADD_FAILURE() << key << " is not in the golden list: it gives " << got.result << " " << sum;
        continue;
      }
      EXPECT_EQ(got.result, it->second->result) << key;
      EXPECT_EQ(sum, it->second->checksum) << key;
      if (got.result == "ok" && *it->second->reference != '\0') {
        EXPECT_EQ(got.text, ClueTextOfPng(kSuite / "html" / it->second->reference)) << key;
      }
      if (got.result != "ok") {
        EXPECT_TRUE(got.result == kStreamReadError || got.result == kInvalidBitmap ||
                    got.result == kOutOfMemory)
            << key << ": " << got.result;
      }
    }
  }
}

}  // namespace
}  // namespace nuvrel
