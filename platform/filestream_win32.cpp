// The file stream on Windows: CreateFileA with the share modes the start
// command relies on (the picture shared for reading only, so nobody writes
// it while it is read; the clue file not shared at all while it is
// written), ReadFile and WriteFile, full names from GetFullPathNameA and the
// system's error texts from FormatMessageA. Names are in the ANSI code page.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "platform/exceptions.h"
#include "platform/filestream.h"
#include "platform/pages.h"

namespace nuvrel {

namespace {

// ReadFile and WriteFile move at most a DWORD at a time; a gibibyte a call.
constexpr std::size_t kChunk = std::size_t{1} << 30;

DWORD ChunkOf(std::size_t size) {
  return static_cast<DWORD>(size < kChunk ? size : kChunk);
}

// Reads `size` bytes into `into` from byte `offset` on, or fewer where the
// file ends; `done` is how many came. False when the system fails to read.
// The offset goes with each call, so threads may read one handle at once.
bool ReadFully(HANDLE handle, std::uint8_t* into, std::size_t size, std::uint64_t offset,
               std::size_t& done) {
  done = 0;
  while (done < size) {
    OVERLAPPED at{};
    const std::uint64_t where = offset + done;
    at.Offset = static_cast<DWORD>(where);
    at.OffsetHigh = static_cast<DWORD>(where >> 32);
    DWORD got = 0;
    if (!::ReadFile(handle, into + done, ChunkOf(size - done), &got, &at)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return false;
    }
    if (got == 0) break;
    done += got;
  }
  return true;
}

// A regular file's bytes, read into pages of our own.
class PagedBytes final : public FileBytes {
 public:
  explicit PagedBytes(std::size_t size)
      : pages_(size, std::size_t{1} << 20),
        data_(static_cast<std::uint8_t*>(pages_.Data())),
        size_(size) {}
  std::span<const std::uint8_t> Bytes() const override { return {data_, size_}; }
  std::uint8_t* Data() { return data_; }
  void Shrink(std::size_t size) { size_ = size; }

 private:
  PageBuffer pages_;
  std::uint8_t* data_;
  std::size_t size_;
};

// The bytes of a pipe or a device, gathered as they came.
class HeapBytes final : public FileBytes {
 public:
  explicit HeapBytes(std::vector<std::uint8_t> data) : data_(std::move(data)) {}
  std::span<const std::uint8_t> Bytes() const override { return {data_.data(), data_.size()}; }

 private:
  std::vector<std::uint8_t> data_;
};

std::string CannotMessage(const char* what, const std::string& file_name, DWORD error_code) {
  return std::string("Cannot ") + what + " file \"" + ExpandFileName(file_name) + "\". " +
         SysErrorMessage(static_cast<int>(error_code));
}

}  // namespace

// The stream's handle, open for as long as the stream lives.
struct TFileStream::Handle {
  explicit Handle(HANDLE opened) : handle(opened) {}
  ~Handle() { ::CloseHandle(handle); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  const HANDLE handle;
};

TFileStream::TFileStream(const std::string& file_name, FileMode mode) {
  const bool read = mode == FileMode::kOpenRead;
  const HANDLE opened = read
                            ? ::CreateFileA(file_name.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                            : ::CreateFileA(file_name.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (read) throw EFOpenError(CannotMessage("open", file_name, error));
    throw EFCreateError(CannotMessage("create", file_name, error));
  }
  try {
    handle_ = std::make_unique<Handle>(opened);
  } catch (...) {
    ::CloseHandle(opened);
    throw;
  }
}

TFileStream::~TFileStream() = default;

std::unique_ptr<FileBytes> TFileStream::ReadAll() {
  if (const std::optional<std::uint64_t> size = RegularFileSize()) {
    // A 32-bit process has 2 GiB of address space: a picture that cannot be
    // held fails as out of memory before anything is asked of the system.
    const std::size_t bytes_in_file = BlockBytes(*size);
    auto bytes = std::make_unique<PagedBytes>(bytes_in_file);
    std::size_t done = 0;
    if (!ReadFully(handle_->handle, bytes->Data(), bytes_in_file, 0, done))
      throw EReadError(kStreamReadError);
    bytes->Shrink(done);
    return bytes;
  }
  std::vector<std::uint8_t> data;
  std::uint8_t chunk[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(handle_->handle, chunk, sizeof chunk, &got, nullptr)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;
      throw EReadError(kStreamReadError);
    }
    if (got == 0) break;
    try {
      data.insert(data.end(), chunk, chunk + got);
    } catch (const std::bad_alloc&) {
      throw EOutOfMemory(kOutOfMemory);
    }
  }
  try {
    return std::make_unique<HeapBytes>(std::move(data));
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(kOutOfMemory);
  }
}

std::optional<std::uint64_t> TFileStream::RegularFileSize() const {
  if (::GetFileType(handle_->handle) != FILE_TYPE_DISK) return std::nullopt;
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(handle_->handle, &size) || size.QuadPart < 0) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t TFileStream::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) const {
  std::size_t done = 0;
  if (!ReadFully(handle_->handle, into.data(), into.size(), offset, done))
    throw EReadError(kStreamReadError);
  return done;
}

void TFileStream::WriteBuffer(std::span<const char> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    DWORD put = 0;
    if (!::WriteFile(handle_->handle, data.data() + done, ChunkOf(data.size() - done), &put,
                     nullptr) ||
        put == 0)
      throw EWriteError(kStreamWriteError);
    done += put;
  }
}

void TFileStream::WriteBuffers(std::span<const std::span<const char>> parts) {
  // Windows gathers writes only from whole aligned pages: the parts go one
  // after the other, which leaves the same bytes.
  for (std::span<const char> part : parts)
    WriteBuffer(part);
}

bool SameFile(const std::string& first, const std::string& second) {
  const auto identity = [](const std::string& name, BY_HANDLE_FILE_INFORMATION& info) {
    const HANDLE handle =
        ::CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool ok = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    return ok;
  };
  BY_HANDLE_FILE_INFORMATION a;
  BY_HANDLE_FILE_INFORMATION b;
  return identity(first, a) && identity(second, b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

std::string ExpandFileName(const std::string& file_name) {
  std::vector<char> full(MAX_PATH);
  for (;;) {
    char* part = nullptr;
    const DWORD length =
        ::GetFullPathNameA(file_name.c_str(), static_cast<DWORD>(full.size()), full.data(), &part);
    if (length == 0) return file_name;
    if (length < full.size()) return std::string(full.data(), length);
    full.resize(length + 1);
  }
}

std::string SysErrorMessage(int error_code) {
  char* text = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
      nullptr, static_cast<DWORD>(error_code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length != 0 && text != nullptr ? std::string(text, length) : std::string();
  if (text != nullptr) ::LocalFree(text);
  while (!message.empty()) {
    const auto last = static_cast<unsigned char>(message.back());
    if (last != ' ' && last != '.' && last >= 32) break;
    message.pop_back();
  }
  return message;
}

}  // namespace nuvrel
