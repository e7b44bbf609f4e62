// The number text of the clues: run lengths in decimal, each with its space,
// line ends, and the room a line can take. Every pass writes through these;
// they are a file of their own so that each kernel and the edge passes
// include them without the passes of the others.
//
// Internal linkage on purpose: each file that includes this compiles its own
// copy for its own instruction set, so that a copy built for AVX-512 is never
// the one the linker keeps for a machine without it.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace nuvrel {
namespace {

// The text of every run length below 100 with its space, and how many of its
// bytes count (none for 0), in eight bytes so that a length goes out with one
// load and one store and moves the end without a compare; most runs in real
// pictures are this short.
struct alignas(8) SmallRun {
  char text[7];
  std::uint8_t size;
};

constexpr std::array<SmallRun, 100> MakeSmallRuns() {
  std::array<SmallRun, 100> runs{};
  for (int n = 1; n < 100; ++n) {
    if (n < 10) {
      runs[n].text[0] = static_cast<char>('0' + n);
      runs[n].text[1] = ' ';
      runs[n].size = 2;
    } else {
      runs[n].text[0] = static_cast<char>('0' + n / 10);
      runs[n].text[1] = static_cast<char>('0' + n % 10);
      runs[n].text[2] = ' ';
      runs[n].size = 3;
    }
  }
  return runs;
}

constexpr std::array<SmallRun, 100> kSmallRuns = MakeSmallRuns();

constexpr char kDigitPairs[] =
    "0001020304050607080910111213141516171819"
    "2021222324252627282930313233343536373839"
    "4041424344454647484950515253545556575859"
    "6061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes n in decimal, two digits at a time from the right; returns the end.
inline char* PutNumber(char* out, std::uint64_t n) {
  int digits = 1;
  for (std::uint64_t rest = n; rest >= 10; rest /= 10)
    ++digits;
  char* end = out + digits;
  char* p = end;
  while (n >= 100) {
    const auto pair = static_cast<unsigned>(n % 100);
    n /= 100;
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * pair, 2);
  }
  if (n >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * n, 2);
  } else {
    *--p = static_cast<char>('0' + n);
  }
  return end;
}

// Writes a run length (at least 1) and its space; may store up to 8 bytes
// past what it keeps for lengths below 100.
inline char* PutRun(char* out, std::uint64_t n) {
  if (n < 100) [[likely]] {
    const SmallRun& run = kSmallRuns[n];
    std::memcpy(out, &run, 8);
    return out + run.size;
  }
  out = PutNumber(out, n);
  *out = ' ';
  return out + 1;
}

// Writes a run length that may be 0, in which case nothing is kept: short
// lengths without a branch, as in noisy pictures a byte starts black or not
// at random.
inline char* PutRunOrNothing(char* out, std::uint64_t n) {
  if (n < 100) [[likely]] {
    const SmallRun& run = kSmallRuns[n];
    std::memcpy(out, &run, 8);
    return out + run.size;
  }
  return PutRun(out, n);
}

// Ends a line: the run still open, then CR LF.
inline char* EndLine(std::uint64_t open, char* out) {
  out = PutRunOrNothing(out, open);
  out[0] = '\r';
  out[1] = '\n';
  return out + 2;
}

// A line of L pixels writes at most L + 3 bytes: a run of k pixels takes
// k + 1 bytes at most (its digits never outnumber its pixels), the runs and
// the gaps between them add up to at most L + 1, and CR LF makes two more.
// The wide stores (8 bytes for a short run or a byte's inner runs) may reach
// 8 bytes past the text written so far.
inline std::size_t RoomForLine(std::uint64_t length) {
  return static_cast<std::size_t>(length) + 16;
}

// Room for the text of a line of `runs` runs: a run takes at most 11 bytes
// (ten digits and a space); CR LF and the wide stores of short runs take
// the rest. In 64 bits, as a line's runs may be more than a 32-bit size_t
// could count the room of.
inline std::uint64_t RoomForRuns(std::uint64_t runs) {
  return runs * 11 + 16;
}

// The header line "W H" takes at most this much.
constexpr std::size_t kHeaderRoom = 32;

inline char* PutHeader(std::uint64_t width, std::uint64_t height, char* out) {
  out = PutNumber(out, width);
  *out++ = ' ';
  out = PutNumber(out, height);
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

}  // namespace
}  // namespace nuvrel
