// The exceptions a press of the start button can end in. Each carries the
// message the user reads in the error box; the class name is what the
// start-up error box shows when a failure happens before the window runs.
#pragma once

#include <exception>
#include <string>

namespace nuvrel {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }
  virtual const char* ClassName() const noexcept { return "Exception"; }

 private:
  std::string message_;
};

#define NUVREL_EXCEPTION_CLASS(Name, Base)                            \
  class Name : public Base {                                          \
   public:                                                            \
    using Base::Base;                                                 \
    const char* ClassName() const noexcept override { return #Name; } \
  }

NUVREL_EXCEPTION_CLASS(EStreamError, Exception);
NUVREL_EXCEPTION_CLASS(EFOpenError, EStreamError);
NUVREL_EXCEPTION_CLASS(EFCreateError, EStreamError);
NUVREL_EXCEPTION_CLASS(EReadError, EStreamError);
NUVREL_EXCEPTION_CLASS(EWriteError, EStreamError);
NUVREL_EXCEPTION_CLASS(EInvalidGraphic, Exception);
NUVREL_EXCEPTION_CLASS(EOSError, Exception);
NUVREL_EXCEPTION_CLASS(EOutOfMemory, Exception);
NUVREL_EXCEPTION_CLASS(EOutOfResources, Exception);

#undef NUVREL_EXCEPTION_CLASS

// The fixed messages. The two "Cannot" messages are built by the file stream
// from the full path and the system's text for the error.
inline constexpr const char kStreamReadError[] = "Stream read error";
inline constexpr const char kStreamWriteError[] = "Stream write error";
inline constexpr const char kInvalidBitmap[] = "Bitmap image is not valid";
inline constexpr const char kOutOfMemory[] = "Out of memory";
// Throws EOutOfMemory with its message. Out of line, so that code compiled
// for a wider instruction set makes no copy of the message's string code.
[[noreturn]] void ThrowOutOfMemory();

// The text the error box shows for a message: a full stop is added when the
// message is not empty and its last byte, compared unsigned, sorts after '.'.
std::string ErrorBoxText(const std::string& message);

}  // namespace nuvrel
