// Fuzz target: the reader and the clue generator together, checking what
// every clue text must satisfy: 1 + W + H lines, each ended by CR LF; only
// digits, spaces, CR and LF; the same number of black pixels counted down the
// columns as along the rows; every line's runs fitting in its length; and the
// same text whether built at once, in pieces on two threads or handed out in
// parts as it is built, and whether a 1-bit picture's rows are decoded or
// read where the file holds them; every kernel of the generator the machine
// runs gives the portable kernel's text, and a small picture's text is the
// plain pixel-by-pixel reference.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "clues/cluetext.h"
#include "cpu/isa.h"
#include "fuzz/fuzzlimits.h"
#include "bmp/bmpreader.h"
#include "platform/exceptions.h"
#include "tests/support/cluecheck.h"
#include "tests/support/kernels.h"
#include "tests/support/reference.h"

namespace {

// Pictures up to this many pixels are also held against the reference,
// whose pixel at a time would slow the fuzzer down on larger ones.
constexpr std::uint64_t kReferencePixels = std::uint64_t{1} << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nuvrel::TBitmap bitmap;
  try {
    bitmap.Assign(nuvrel::ReadBmp({data, size}, nuvrel::fuzz::kLimits));
  } catch (const nuvrel::EReadError&) {
    return 0;
  } catch (const nuvrel::EInvalidGraphic&) {
    return 0;
  } catch (const nuvrel::EOutOfMemory&) {
    return 0;
  }
  // The portable kernel's text first, then every other kernel's against it.
  std::string text;
  try {
    const nuvrel::cpu::ScopedIsa portable(nuvrel::cpu::Isa::kPortable);
    text = nuvrel::BuildClueText(bitmap);
  } catch (const nuvrel::EOutOfMemory&) {
    return 0;
  }
  for (const nuvrel::cpu::Isa isa : nuvrel::cpu::kAllIsas) {
    if (isa == nuvrel::cpu::Isa::kPortable || !nuvrel::test::WhyKernelCannotRun(isa).empty())
      continue;
    std::string kernel_text;
    try {
      const nuvrel::cpu::ScopedIsa kernel(isa);
      kernel_text = nuvrel::BuildClueText(bitmap);
    } catch (const nuvrel::EOutOfMemory&) {
      return 0;
    }
    if (kernel_text != text) {
      std::fprintf(stderr, "clue text of a %d x %d picture differs on the %s kernel\n",
                   bitmap.Width(), bitmap.Height(), nuvrel::cpu::IsaName(isa).data());
      std::abort();
    }
  }
  if (static_cast<std::uint64_t>(bitmap.Width()) * static_cast<std::uint64_t>(bitmap.Height()) <=
          kReferencePixels &&
      nuvrel::test::ReferenceClueText(bitmap.Mask()) != text) {
    std::fprintf(stderr, "clue text of a %d x %d picture differs from the reference\n",
                 bitmap.Width(), bitmap.Height());
    std::abort();
  }
  const std::string fault =
      nuvrel::test::CheckClueTextShape(text, static_cast<std::uint64_t>(bitmap.Width()),
                                       static_cast<std::uint64_t>(bitmap.Height()));
  if (!fault.empty()) {
    std::fprintf(stderr, "clue text of a %d x %d picture: %s\n", bitmap.Width(), bitmap.Height(),
                 fault.c_str());
    std::abort();
  }
  // The same text built on two threads in small pieces, whatever the size:
  // large pictures are cut up this way, and a seam in the wrong place would
  // show here as a difference. Pieces of a few lines, but not so many that a
  // wide picture makes thousands of them.
  const std::size_t lines =
      static_cast<std::size_t>(bitmap.Width()) + static_cast<std::size_t>(bitmap.Height());
  const nuvrel::ClueTextOptions options{.threads = 2,
                                        .lines_per_piece = 1 + data[size / 2] % 8 + lines / 32};
  std::string joined;
  std::string streamed;
  try {
    auto pieces = nuvrel::BuildClueTextPieces(bitmap.Mask(), options);
    joined = nuvrel::JoinText(pieces);
    streamed = nuvrel::test::StreamedClueText(bitmap, options);
  } catch (const nuvrel::EOutOfMemory&) {
    return 0;
  }
  if (joined != text || streamed != text) {
    std::fprintf(stderr, "clue text of a %d x %d picture differs when built in %s\n",
                 bitmap.Width(), bitmap.Height(), joined != text ? "pieces" : "parts");
    std::abort();
  }
  // A 1-bit picture read in place, its rows lent by the input, or a
  // run-length one kept as its rows' edges, gives the same text as its
  // decoded copy, at once, in pieces and in parts.
  nuvrel::TBitmap lent;
  lent.Assign(nuvrel::ReadBmpCompact({data, size}, nuvrel::fuzz::kLimits));
  if (lent.Mask().IsPacked() || lent.Mask().HasEdges()) {
    std::string lent_text;
    std::string lent_joined;
    std::string lent_streamed;
    try {
      lent_text = nuvrel::BuildClueText(lent);
      auto pieces = nuvrel::BuildClueTextPieces(lent.Mask(), options);
      lent_joined = nuvrel::JoinText(pieces);
      lent_streamed = nuvrel::test::StreamedClueText(lent, options);
    } catch (const nuvrel::EOutOfMemory&) {
      return 0;
    }
    if (lent_text != text || lent_joined != text || lent_streamed != text) {
      std::fprintf(stderr, "clue text of a %d x %d picture differs when kept %s\n", bitmap.Width(),
                   bitmap.Height(), lent.Mask().IsPacked() ? "in place" : "as edges");
      std::abort();
    }
  }
  return 0;
}
