// nuvrel-bench-soak FOLDER [ROUNDS]: many presses of the start button in a
// row, as the window makes them (RunPress to one memo that lives
// through them all), over good pictures from FOLDER and over failures: a
// missing file, a folder, a cut-off picture, a file that is no picture, an
// output that cannot be created. Prints the resident memory after every
// round and whether it stayed level: after the first round, which takes what
// the process keeps for good, it must not grow.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "clues/press.h"
#include "platform/exceptions.h"
#include "platform/memo.h"

namespace {

// The resident memory of this process now, in KiB.
long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

void Write(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

std::string Read(const std::string& name, std::size_t limit) {
  std::ifstream in(name, std::ios::binary);
  std::string bytes(limit, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(limit));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: nuvrel-bench-soak FOLDER [ROUNDS]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 10;
  const std::string work = folder + "/soak";
  std::filesystem::create_directories(work + "/folder");
  const std::vector<std::string> good = {"rgb24-4000", "rle8-4000", "mono1-20000"};
  for (const std::string& name : good) {
    if (!std::filesystem::exists(folder + "/" + name + ".bmp")) {
      std::fprintf(stderr, "no %s/%s.bmp: make the pictures first\n", folder.c_str(), name.c_str());
      return 2;
    }
  }
  Write(work + "/cut.bmp", Read(folder + "/rgb24-4000.bmp", 3000000));
  Write(work + "/text.bmp", "these are not the pixels you are looking for\r\n");
  Write(work + "/empty.bmp", "");
  struct Press {
    std::string input;
    std::string output;
  };
  std::vector<Press> presses;
  for (const std::string& name : good)
    presses.push_back({folder + "/" + name + ".bmp", work + "/clues.txt"});
  presses.push_back({work + "/missing.bmp", work + "/clues.txt"});
  presses.push_back({work + "/folder", work + "/clues.txt"});
  presses.push_back({work + "/cut.bmp", work + "/clues.txt"});
  presses.push_back({work + "/text.bmp", work + "/clues.txt"});
  presses.push_back({work + "/empty.bmp", work + "/clues.txt"});
  presses.push_back({folder + "/rle8-4000.bmp", work + "/no/such/folder/clues.txt"});

  nuvrel::TMemo memo;  // Memo1 lives as long as the window
  long first = 0;
  long last = 0;
  int failures = 0;
  for (int round = 1; round <= rounds; ++round) {
    for (const Press& press : presses) {
      try {
        nuvrel::MemoSink sink(memo);
        nuvrel::RunPress(press.input, press.output, sink);
      } catch (const nuvrel::Exception&) {
        ++failures;
      }
    }
    last = ResidentKiB();
    if (round == 1) first = last;
    std::printf("round %d: %zu presses, resident %ld KiB\n", round, presses.size(), last);
  }
  std::filesystem::remove_all(work);
  // A little slack for the allocator's own bookkeeping; anything that leaks
  // a picture or a text a press grows by megabytes.
  const bool level = last <= first + 1024;
  std::printf(
      "soak: %d presses (%d failed as they should), resident %ld KiB after round 1, "
      "%ld KiB after round %d: %s\n",
      rounds * static_cast<int>(presses.size()), failures, first, last, rounds,
      level ? "memory level" : "memory GREW");
  return level ? 0 : 1;
}
