// A file opened for the start command: the input picture for reading, the
// clue file created or emptied for writing. Failures to open or create carry
// the name expanded to a full path and the system's text for the error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace nuvrel {

enum class FileMode {
  kOpenRead,  // an existing file, for reading; others may read it meanwhile
  kCreate,    // created, or emptied when it exists, for writing
};

// The bytes of a whole file, held for as long as this object lives.
class FileBytes {
 public:
  virtual ~FileBytes() = default;
  virtual std::span<const std::uint8_t> Bytes() const = 0;
  // False when the file changed under the bytes while they were read, so
  // that what was read of them cannot be trusted.
  virtual bool Intact() const { return true; }
};

class TFileStream {
 public:
  // Throws EFOpenError or EFCreateError, by mode.
  TFileStream(const std::string& file_name, FileMode mode);
  ~TFileStream();
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  // Reads the whole file from its first byte. Throws EReadError when the
  // system fails to read it and EOutOfMemory when it cannot be held. A
  // small regular file is mapped into memory rather than copied, a large one
  // read into large pages; the bytes stay valid while the FileBytes lives,
  // even after the stream is closed.
  std::unique_ptr<FileBytes> ReadAll();
  // The size of a regular file; nothing for a pipe, a device or a folder.
  std::optional<std::uint64_t> RegularFileSize() const;
  // Reads into `into` from byte `offset` on: all of it unless the file ends
  // first, and returns how much. Throws EReadError when the system fails to
  // read. Threads may read different parts of one stream at once.
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) const;
  // Writes all of data with one call; throws EWriteError when the system
  // writes fewer bytes.
  void WriteBuffer(std::span<const char> data);
  // Writes the parts one after the other with one call, as if they were one
  // buffer; throws EWriteError when the system writes fewer bytes.
  void WriteBuffers(std::span<const std::span<const char>> parts);

 private:
  // The system's handle for the open file, defined by the system's own file
  // (filestream_posix.cpp), so that this header names no system type.
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

// True when both names lead to one existing file, through links or not.
bool SameFile(const std::string& first, const std::string& second);

// The name as the system would expand it to a full path: a relative name is
// joined to the current folder, and "." and ".." are folded as text.
std::string ExpandFileName(const std::string& file_name);

// The system's text for an error code, with trailing spaces, control
// characters and full stops removed.
std::string SysErrorMessage(int error_code);

}  // namespace nuvrel
