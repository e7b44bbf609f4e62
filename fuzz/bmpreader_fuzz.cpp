// Fuzz target: the BMP reader alone. Every input must end in a picture or in
// one of the reader's three failures; anything else is a bug and aborts.
// Where the reader plans a file's rows from its first bytes (for a bitmap
// that reads a large file a few rows at a time, or lends a 1-bit file's
// rows from the file), the whole file must be a picture, and the rows
// decoded as planned must be that picture. Work split in two parts, run
// the last first, must paint the picture read whole.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "bmp/bmpreader.h"
#include "fuzz/fuzzlimits.h"
#include "platform/exceptions.h"

namespace {

// Two parts for any work, the last run first: the interleaving in which a
// second thread is done before the first begins, made deterministic.
class LastFirst final : public nuvrel::Splitter {
 public:
  int PartsFor(nuvrel::SplitWork, const nuvrel::WorkSize&) const override { return 2; }
  void RunInParts(int parts, const std::function<void(int)>& part) const override {
    for (int i = parts - 1; i >= 0; --i)
      part(i);
  }
};

// Checks the plans made from the first `head` bytes against the reading of
// the whole input.
void CheckPlans(const std::uint8_t* data, std::size_t size, std::size_t head) {
  const std::span<const std::uint8_t> first(data, std::min(head, size));
  const std::optional<nuvrel::BmpRows> rows = nuvrel::PlanBmpRows(first, size);
  const std::optional<nuvrel::BmpPackedPlan> packed = nuvrel::PlanBmpPackedRows(first, size);
  if (!rows && !packed) return;
  if (rows && packed) std::abort();
  nuvrel::BlackMask whole;
  try {
    whole = nuvrel::ReadBmpCompact({data, size}, nuvrel::fuzz::kLimits);
  } catch (const nuvrel::Exception&) {
    std::abort();
  }
  if (packed) {
    const nuvrel::PackedRows& lent = whole.Packed();
    if (!whole.IsPacked() || packed->width != whole.Width() || packed->height != whole.Height() ||
        packed->black_is_zero != lent.black_is_zero || packed->stride != lent.row_bytes) {
      std::abort();
    }
    const std::uint8_t* first_stored = data + packed->pixel_offset;
    const std::uint8_t* top =
        packed->top_down ? first_stored : first_stored + (packed->height - 1) * packed->stride;
    if (top != lent.top) std::abort();
    return;
  }
  if (rows->Width() != whole.Width() || rows->Height() != whole.Height()) std::abort();
  nuvrel::BlackMask mask(rows->Width(), rows->Height());
  for (std::int32_t r = 0; r < rows->Height(); ++r)
    rows->Decode(data + rows->PixelOffset() + static_cast<std::uint64_t>(r) * rows->Stride(), r, 1,
                 mask);
  for (std::int32_t y = 0; y < mask.Height(); ++y) {
    if (std::memcmp(mask.Row(y), whole.Row(y), mask.WordsPerRow() * 8) != 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckPlans(data, size, size);
  CheckPlans(data, size, 64);
  try {
    const nuvrel::BlackMask mask = nuvrel::ReadBmp({data, size}, nuvrel::fuzz::kLimits);
    // Touch every word, padding included, so a short buffer shows up.
    std::uint64_t seen = 0;
    for (std::int32_t y = 0; y < mask.Height(); ++y) {
      const std::uint64_t* row = mask.Row(y);
      for (std::size_t i = 0; i < mask.WordsPerRow(); ++i)
        seen |= row[i];
      // Bits past the width must be zero: the clue generator relies on it.
      if (mask.Width() % 64 != 0 && (row[mask.WordsPerRow() - 1] >> (mask.Width() % 64)) != 0) {
        std::abort();
      }
    }
    (void)seen;
    const nuvrel::BlackMask split =
        nuvrel::ReadBmp({data, size}, nuvrel::fuzz::kLimits, LastFirst());
    if (split.Width() != mask.Width() || split.Height() != mask.Height()) std::abort();
    for (std::int32_t y = 0; y < mask.Height(); ++y) {
      if (std::memcmp(split.Row(y), mask.Row(y), mask.WordsPerRow() * 8) != 0) std::abort();
    }
    // A run-length picture kept as its rows' edges is the same picture.
    const nuvrel::BlackMask compact = nuvrel::ReadBmpCompact({data, size}, nuvrel::fuzz::kLimits);
    if (compact.HasEdges()) {
      if (compact.Width() != mask.Width() || compact.Height() != mask.Height()) std::abort();
      std::vector<std::uint64_t> words(mask.WordsPerRow());
      for (std::int32_t y = 0; y < mask.Height(); ++y) {
        const std::span<const std::uint32_t> edges = compact.RowEdges(y);
        if (edges.size() % 2 != 0) std::abort();
        for (std::size_t i = 0; i < edges.size(); ++i) {
          if (edges[i] > static_cast<std::uint32_t>(mask.Width())) std::abort();
          if (i > 0 && edges[i] <= edges[i - 1]) std::abort();
        }
        // The row's words painted from its edges are the mask's.
        std::fill(words.begin(), words.end(), 0);
        for (std::size_t i = 0; i < edges.size(); i += 2) {
          for (std::uint32_t x = edges[i]; x < edges[i + 1];) {
            const std::uint32_t in_word = std::min<std::uint32_t>(64 - x % 64, edges[i + 1] - x);
            const std::uint64_t bits =
                in_word == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << in_word) - 1) << (x % 64);
            words[x / 64] |= bits;
            x += in_word;
          }
        }
        if (!words.empty() && std::memcmp(words.data(), mask.Row(y), words.size() * 8) != 0) {
          std::abort();
        }
      }
    }
  } catch (const nuvrel::EReadError&) {
  } catch (const nuvrel::EInvalidGraphic&) {
  } catch (const nuvrel::EOutOfMemory&) {
  }
  return 0;
}
