// The standard streams on Windows: WriteFile on the process's standard
// handles, which passes the bytes as they are (no text mode turning LF into
// CR LF, so a clue file's CR LF stays CR LF), a file of its own beside
// stdstreams_posix.cpp.
#include <windows.h>

#include "platform/exceptions.h"
#include "platform/stdstreams.h"

namespace nuvrel {

namespace {

bool WriteAll(DWORD which, const char* data, std::size_t size) {
  const HANDLE handle = ::GetStdHandle(which);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return size == 0;
  while (size != 0) {
    const DWORD chunk = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
    DWORD put = 0;
    if (!::WriteFile(handle, data, chunk, &put, nullptr) || put == 0) return false;
    data += put;
    size -= put;
  }
  return true;
}

}  // namespace

void WriteStandardOutput(std::span<const char> data) {
  if (!WriteAll(STD_OUTPUT_HANDLE, data.data(), data.size())) throw EWriteError(kStreamWriteError);
}

void WriteStandardError(std::string_view text) {
  WriteAll(STD_ERROR_HANDLE, text.data(), text.size());
}

}  // namespace nuvrel
