// A fresh folder for a test's files, removed with everything in it when the
// test ends; optionally the current folder while it lives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace nuvrel::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Makes a folder the current one until it goes out of scope.
class CurrentDir {
 public:
  explicit CurrentDir(const std::filesystem::path& path);
  ~CurrentDir();
  CurrentDir(const CurrentDir&) = delete;
  CurrentDir& operator=(const CurrentDir&) = delete;

 private:
  std::filesystem::path previous_;
};

void WriteFile(const std::string& name, const std::string& bytes);
void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes);
std::string ReadFile(const std::string& name);

}  // namespace nuvrel::test
