// The file stream on POSIX: open(2), read(2), write(2) and the C library's
// error texts.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <thread>
#include <vector>

#include "platform/exceptions.h"
#include "platform/filestream.h"
#include "platform/pages.h"
#include "platform/threads.h"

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

// Reads `size` bytes into `into` from byte `offset` on, or fewer where the
// file ends; `done` is how many came. False when the system fails to read.
bool ReadFully(int handle, std::uint8_t* into, std::size_t size, std::uint64_t offset,
               std::size_t& done) {
  done = 0;
  while (done < size) {
    if (offset + done > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) break;
    const ssize_t got =
        ::pread(handle, into + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

// Regular files from this size on are read rather than mapped (see ReadAll).
constexpr std::uint64_t kReadFrom = std::uint64_t{1} << 20;

// A regular file read into pages of our own, large ones for a large file,
// the halves of a large file on two threads.
class PagedBytes final : public FileBytes {
 public:
  explicit PagedBytes(std::size_t size)
      : pages_(size, kLargeFrom), data_(static_cast<std::uint8_t*>(pages_.Data())), size_(size) {}
  std::span<const std::uint8_t> Bytes() const override { return {data_, size_}; }

  // Reads the file's bytes from its start; a file that is cut short while
  // it is read leaves the bytes that were there.
  void ReadFrom(int handle) {
    const std::size_t half = size_ >= kTwoThreadsFrom ? size_ / 2 : size_;
    std::size_t second_done = 0;
    bool second_failed = false;
    std::thread second;
    if (half < size_) {
      second = TryThread([&] {
        second_failed = !ReadFully(handle, data_ + half, size_ - half, half, second_done);
      });
    }
    std::size_t done = 0;
    const std::size_t first_end = second.joinable() ? half : size_;
    const bool ok = ReadFully(handle, data_, first_end, 0, done);
    if (second.joinable()) second.join();
    if (!ok || second_failed) throw EReadError(kStreamReadError);
    // A file cut short ends at the first byte that could not be read.
    if (done < first_end) {
      size_ = done;
    } else if (first_end < size_ && second_done < size_ - half) {
      size_ = half + second_done;
    }
  }

 private:
  static constexpr std::size_t kLargeFrom = std::size_t{1} << 20;
  static constexpr std::size_t kTwoThreadsFrom = std::size_t{16} << 20;

  PageBuffer pages_;
  std::uint8_t* data_;
  std::size_t size_;
};

// A mapped file that another program cuts short loses its tail pages, and
// reading them raises SIGBUS. While a picture is mapped, a handler watches
// for that: a fault inside the mapping gets a page of zeros put in place of
// the lost one, so the reader goes on reading bytes that no longer count, and
// the mapping is marked as changed; the load then fails as a read error. A
// fault anywhere else goes to whatever handled SIGBUS before. One mapping is
// watched at a time; a second one, while the first lives, is not made.
class BusErrorGuard {
 public:
  // Starts watching [begin, begin + size); false when another mapping is
  // being watched or the handler cannot be installed.
  static bool Watch(const void* begin, std::size_t size) {
    static const bool installed = Install();
    if (!installed) return false;
    const char* expected = nullptr;
    if (!begin_.compare_exchange_strong(expected, static_cast<const char*>(begin))) return false;
    size_.store(size);
    hit_.store(false);
    return true;
  }
  // Stops watching; returns whether a page of the mapping went missing.
  static bool Release() {
    const bool hit = hit_.load();
    size_.store(0);
    begin_.store(nullptr);
    return hit;
  }
  static bool Hit() { return hit_.load(); }

 private:
  static bool Install() {
    page_size_ = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = &OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGBUS, &action, &previous_) == 0;
  }
  static void OnBusError(int, siginfo_t* info, void*) {
    const char* address = static_cast<const char*>(info->si_addr);
    const char* begin = begin_.load();
    if (begin != nullptr && address >= begin && address < begin + size_.load()) {
      void* page =
          reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(address) & ~(page_size_ - 1));
      if (::mmap(page, page_size_, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
          MAP_FAILED) {
        hit_.store(true);
        return;
      }
    }
    // Not ours: the fault repeats under the handler that was there before.
    ::sigaction(SIGBUS, &previous_, nullptr);
  }

  static inline std::atomic<const char*> begin_{nullptr};
  static inline std::atomic<std::size_t> size_{0};
  static inline std::atomic<bool> hit_{false};
  static inline std::uintptr_t page_size_ = 4096;
  static inline struct sigaction previous_ {};
};

// A regular file mapped read-only, its pages brought in from the page cache
// by the one mmap call: no copy, and no fresh memory to fault in. The press
// unmaps it before it builds the text, so the clue file may be the picture
// itself.
class MappedBytes final : public FileBytes {
 public:
  MappedBytes(void* data, std::size_t size) : data_(data), size_(size) {}
  ~MappedBytes() override {
    BusErrorGuard::Release();
    ::munmap(data_, size_);
  }
  std::span<const std::uint8_t> Bytes() const override {
    return {static_cast<const std::uint8_t*>(data_), size_};
  }
  bool Intact() const override { return !BusErrorGuard::Hit(); }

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

// The stream's descriptor, open for as long as the stream lives.
struct TFileStream::Handle {
  explicit Handle(int descriptor) : fd(descriptor) {}
  ~Handle() { ::close(fd); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  const int fd;
};

TFileStream::TFileStream(const std::string& file_name, FileMode mode) {
  const int result = OpenChecked(file_name, mode);
  if (result < 0) {
    if (mode == FileMode::kOpenRead) throw EFOpenError(CannotMessage("open", file_name, -result));
    throw EFCreateError(CannotMessage("create", file_name, -result));
  }
  try {
    handle_ = std::make_unique<Handle>(result);
  } catch (...) {
    ::close(result);
    throw;
  }
}

TFileStream::~TFileStream() = default;

std::unique_ptr<FileBytes> TFileStream::ReadAll() {
  struct stat info;
  if (::fstat(handle_->fd, &info) != 0) throw EReadError(kStreamReadError);
  // A regular file tells its size; anything else (a pipe, a device) is read
  // until it ends, growing the buffer as it comes.
  if (S_ISREG(info.st_mode)) {
    // A file no block of this process can hold (one of 2 GiB and more in a
    // 32-bit process) fails as out of memory before anything is asked for.
    const std::size_t size = BlockBytes(static_cast<std::uint64_t>(info.st_size));
    // A large file is read into large pages of our own. Mapping it costs
    // no copy, but on some virtual machines the first reach of each small
    // page of a mapping is a trap to the host even when the mapping call
    // brought the pages in: 0.3 to 1.1 us a page over a whole file, where
    // the read costs 0.25 to 0.45 us a page, and its pages are then large
    // ones for every pass over them.
    if (size >= kReadFrom) {
      auto bytes = std::make_unique<PagedBytes>(size);
      bytes->ReadFrom(handle_->fd);
      return bytes;
    }
    if (size != 0) {
      void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, handle_->fd, 0);
      if (data != MAP_FAILED) {
        if (BusErrorGuard::Watch(data, size)) {
          auto* mapped = new (std::nothrow) MappedBytes(data, size);
          if (mapped == nullptr) {
            BusErrorGuard::Release();
            ::munmap(data, size);
            throw EOutOfMemory(kOutOfMemory);
          }
          return std::unique_ptr<FileBytes>(mapped);
        }
        ::munmap(data, size);
      }
      // A file system that cannot map files, or a second mapping while one
      // is watched, is read the ordinary way.
    }
    auto bytes = std::make_unique<HeapBytes>(size);
    std::size_t done = 0;
    while (done < size) {
      const ssize_t got = ::read(handle_->fd, bytes->Data() + done, size - done);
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
    const ssize_t got = ::read(handle_->fd, chunk, sizeof chunk);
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

std::optional<std::uint64_t> TFileStream::RegularFileSize() const {
  struct stat info;
  if (::fstat(handle_->fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

std::size_t TFileStream::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) const {
  std::size_t done = 0;
  if (!ReadFully(handle_->fd, into.data(), into.size(), offset, done)) {
    throw EReadError(kStreamReadError);
  }
  return done;
}

void TFileStream::WriteBuffer(std::span<const char> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t put = ::write(handle_->fd, data.data() + done, data.size() - done);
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
    const ssize_t put = ::writev(handle_->fd, vectors.data() + first, count);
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

bool SameFile(const std::string& first, const std::string& second) {
  struct stat a;
  struct stat b;
  return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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
