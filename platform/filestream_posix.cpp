// The file stream on POSIX: open(2), read(2), write(2) and the C library's
// error texts.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/exceptions.h"
#include "platform/filestream.h"

namespace nuvrel {

namespace {

class HeapBytes final : public FileBytes {
 public:
  explicit HeapBytes(std::size_t size)
      : data_(static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size))), size_(size) {
    if (data_ == nullptr) throw EOutOfMemory(kOutOfMemory);
  }
  ~HeapBytes() override { std::free(data_); }
  std::span<const std::uint8_t> Bytes() const override { return {data_, size_}; }
  std::uint8_t* Data() { return data_; }
  void Shrink(std::size_t size) { size_ = size; }

 private:
  std::uint8_t* data_;
  std::size_t size_;
};

// A regular file mapped read-only, its pages brought in from the page cache
// by the one mmap call: no copy, and no fresh memory to fault in. The press
// unmaps it before it builds the text, so the clue file may be the picture
// itself. (A file cut short by another program while it is mapped would
// lose its tail pages under the reader; reading it into memory instead
// costs ten times as much here.)
class MappedBytes final : public FileBytes {
 public:
  MappedBytes(void* data, std::size_t size) : data_(data), size_(size) {}
  ~MappedBytes() override { ::munmap(data_, size_); }
  std::span<const std::uint8_t> Bytes() const override {
    return {static_cast<const std::uint8_t*>(data_), size_};
  }

 private:
  void* data_;
  std::size_t size_;
};

std::string CannotMessage(const char* what, const std::string& file_name, int error_code) {
  return std::string("Cannot ") + what + " file \"" + ExpandFileName(file_name) + "\". " +
         SysErrorMessage(error_code);
}

// Opens the file for its role and returns the descriptor, or minus the
// error code. A folder opens for reading on POSIX and is refused only when it
// is read; here both roles refuse it at once, with the system's text for it.
// A clue file that exists without any write permission is treated as
// read-only and refused before it is emptied, whoever runs the program.
int OpenChecked(const std::string& file_name, FileMode mode) {
  if (mode == FileMode::kOpenRead) {
    const int fd = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -errno;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
      ::close(fd);
      return -EISDIR;
    }
    return fd;
  }
  int fd = ::open(file_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) return fd;
  if (errno != EEXIST) return -errno;
  fd = ::open(file_name.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return -errno;
  struct stat info;
  int error = 0;
  if (::fstat(fd, &info) != 0) {
    error = errno;
  } else if (S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    error = EACCES;
  } else if (S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::close(fd);
    return -error;
  }
  return fd;
}

}  // namespace

TFileStream::TFileStream(const std::string& file_name, FileMode mode) {
  const int result = OpenChecked(file_name, mode);
  if (result < 0) {
    if (mode == FileMode::kOpenRead) throw EFOpenError(CannotMessage("open", file_name, -result));
    throw EFCreateError(CannotMessage("create", file_name, -result));
  }
  handle_ = result;
}

TFileStream::~TFileStream() {
  ::close(handle_);
}

std::unique_ptr<FileBytes> TFileStream::ReadAll() {
  struct stat info;
  if (::fstat(handle_, &info) != 0) throw EReadError(kStreamReadError);
  // A regular file tells its size; anything else (a pipe, a device) is read
  // until it ends, growing the buffer as it comes.
  if (S_ISREG(info.st_mode)) {
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > SIZE_MAX / 2) throw EOutOfMemory(kOutOfMemory);
    if (size != 0) {
      void* data = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ,
                          MAP_PRIVATE | MAP_POPULATE, handle_, 0);
      if (data != MAP_FAILED) {
        auto* mapped = new (std::nothrow) MappedBytes(data, static_cast<std::size_t>(size));
        if (mapped == nullptr) {
          ::munmap(data, static_cast<std::size_t>(size));
          throw EOutOfMemory(kOutOfMemory);
        }
        return std::unique_ptr<FileBytes>(mapped);
      }
      // A file system that cannot map files is read the ordinary way.
    }
    auto bytes = std::make_unique<HeapBytes>(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < size) {
      const ssize_t got = ::read(handle_, bytes->Data() + done, size - done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw EReadError(kStreamReadError);
      if (got == 0) break;  // the file shrank while we read it
      done += static_cast<std::size_t>(got);
    }
    bytes->Shrink(done);
    return bytes;
  }
  std::vector<std::uint8_t> data;
  std::uint8_t chunk[65536];
  for (;;) {
    const ssize_t got = ::read(handle_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw EReadError(kStreamReadError);
    if (got == 0) break;
    try {
      data.insert(data.end(), chunk, chunk + got);
    } catch (const std::bad_alloc&) {
      throw EOutOfMemory(kOutOfMemory);
    }
  }
  auto bytes = std::make_unique<HeapBytes>(data.size());
  std::memcpy(bytes->Data(), data.data(), data.size());
  return bytes;
}

void TFileStream::WriteBuffer(std::span<const char> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t put = ::write(handle_, data.data() + done, data.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw EWriteError(kStreamWriteError);
    done += static_cast<std::size_t>(put);
  }
}

void TFileStream::WriteBuffers(std::span<const std::span<const char>> parts) {
  std::vector<iovec> vectors;
  vectors.reserve(parts.size());
  for (std::span<const char> part : parts) {
    if (!part.empty()) vectors.push_back({const_cast<char*>(part.data()), part.size()});
  }
  // One call writes everything unless the system takes less (a full disk, a
  // pipe, or the most a single call may move); the rest follows in further
  // calls.
  std::size_t first = 0;
  while (first < vectors.size()) {
    const int count = static_cast<int>(std::min<std::size_t>(vectors.size() - first, IOV_MAX));
    const ssize_t put = ::writev(handle_, vectors.data() + first, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw EWriteError(kStreamWriteError);
    auto done = static_cast<std::size_t>(put);
    while (first < vectors.size() && done >= vectors[first].iov_len) {
      done -= vectors[first].iov_len;
      ++first;
    }
    if (done != 0) {
      vectors[first].iov_base = static_cast<char*>(vectors[first].iov_base) + done;
      vectors[first].iov_len -= done;
    }
  }
}

std::string ExpandFileName(const std::string& file_name) {
  std::string path;
  if (file_name.empty() || file_name.front() != '/') {
    std::vector<char> cwd(4096);
    while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
      if (errno != ERANGE) return file_name;
      cwd.resize(cwd.size() * 2);
    }
    path = cwd.data();
    path.push_back('/');
  }
  path += file_name;
  // Fold "." and ".." as text, keeping a trailing slash as typed.
  std::vector<std::string> parts;
  std::size_t start = 1;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (part != "." && !part.empty()) {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string folded;
  for (const std::string& part : parts) {
    folded.push_back('/');
    folded += part;
  }
  if (folded.empty())
    folded.push_back('/');
  else if (!file_name.empty() && file_name.back() == '/')
    folded.push_back('/');
  return folded;
}

std::string SysErrorMessage(int error_code) {
  std::string text = std::strerror(error_code);
  while (!text.empty()) {
    const auto last = static_cast<unsigned char>(text.back());
    if (last != ' ' && last != '.' && last >= 32) break;
    text.pop_back();
  }
  return text;
}

}  // namespace nuvrel
