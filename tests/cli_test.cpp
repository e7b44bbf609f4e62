// The command-line front end, run as a real program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/tempdir.h"

namespace nuvrel {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Runs nuvrel-clues with the arguments (already quoted for the shell) in the
// test's folder, capturing both output streams.
Outcome RunClues(const TempDir& dir, const std::string& args, std::string out = "") {
  const bool keep = !out.empty();
  if (out.empty()) out = dir.File(".stdout");
  const std::string err = dir.File(".stderr");
  const std::string command = "cd '" + dir.Path().string() + "' && '" NUVREL_CLI_PATH "' " + args +
                              " >'" + out + "' 2>'" + err + "'";
  const int raw = std::system(command.c_str());
  Outcome run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, keep ? "" : ReadFile(out), ReadFile(err)};
  if (!keep) std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

TEST(CluesCommand, WritesTheClueFileAndPrintsNothing) {
  TempDir dir;
  WriteFile(dir.File("in.bmp"), std::string());
  const Outcome run = RunClues(dir, "in.bmp out.txt");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadFile(dir.File("out.txt")), "0 0\r\n");
}

TEST(CluesCommand, DashWritesToStandardOutput) {
  TempDir dir;
  WriteFile(dir.File("in.bmp"), std::string());
  const Outcome run = RunClues(dir, "in.bmp -");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "0 0\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("-")));
}

TEST(CluesCommand, FailureIsOneLineWithTheFullStopAndNothingWritten) {
  TempDir dir;
  WriteFile(dir.File("out.txt"), "old clues");
  const std::string full = std::filesystem::canonical(dir.Path()).string();
  const Outcome missing = RunClues(dir, "missing.bmp out.txt");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "nuvrel-clues: Cannot open file \"" + full +
                             "/missing.bmp\". No such file or directory.\n");
  EXPECT_EQ(ReadFile(dir.File("out.txt")), "old clues");

  WriteFile(dir.File("short.bmp"), "BM");
  const Outcome shortfile = RunClues(dir, "short.bmp -");
  EXPECT_EQ(shortfile.status, 1);
  EXPECT_EQ(shortfile.out, "");
  EXPECT_EQ(shortfile.err, "nuvrel-clues: Stream read error.\n");
}

TEST(CluesCommand, FullDiskIsAWriteError) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  TempDir dir;
  WriteFile(dir.File("in.bmp"), std::string());
  for (const Outcome& run :
       {RunClues(dir, "in.bmp /dev/full"), RunClues(dir, "in.bmp -", "/dev/full")}) {
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "nuvrel-clues: Stream write error.\n");
  }
}

TEST(CluesCommand, NamesAfterDoubleDashMayStartWithADash) {
  TempDir dir;
  WriteFile(dir.File("-in"), std::string());
  const Outcome run = RunClues(dir, "-- -in -out");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(dir.File("-out")), "0 0\r\n");
}

TEST(CluesCommand, UsageHelpAndVersion) {
  TempDir dir;
  for (const char* args : {"", "one", "a b c", "--help extra", "--bogus a b", "-x a b"}) {
    const Outcome run = RunClues(dir, args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_NE(run.err.find("Usage: nuvrel-clues [--] INPUT OUTPUT"), std::string::npos) << args;
    EXPECT_EQ(run.out, "") << args;
  }
  const Outcome help = RunClues(dir, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: nuvrel-clues [--] INPUT OUTPUT", 0), 0u);
  EXPECT_EQ(help.err, "");
  const Outcome version = RunClues(dir, "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "nuvrel-clues 0.2\n");
}

}  // namespace
}  // namespace nuvrel
