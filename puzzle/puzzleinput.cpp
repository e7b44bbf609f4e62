// Reading INPUT for --check and --format: the picture through the bitmap and
// the clue text builder the window uses, a puzzle file through the puzzle
// file readers; every failure turned into the line the user reads.
#include "puzzle/puzzleinput.h"

#include "clues/cluetext.h"
#include "graphics/bitmap.h"
#include "platform/exceptions.h"
#include "platform/filestream.h"

namespace nuvrel {

namespace {

// A one-byte file is no picture, even if that byte is 'B': only no bytes at all or both letters
// count.
bool StartsAsPicture(const TFileStream& stream) {
  std::uint8_t head[2] = {0, 0};
  const std::size_t got = stream.ReadAt(0, head);
  return got == 0 || (got == 2 && head[0] == 'B' && head[1] == 'M');
}

}  // namespace

// Opens the file just for this answer; LoadPuzzleInput opens it again and decides anew by the same
// test.
bool IsPictureInput(const std::string& name) {
  try {
    return StartsAsPicture(TFileStream(name, FileMode::kOpenRead));
  } catch (const Exception& e) {
    throw InputError(ErrorBoxText(e.Message()));
  }
}

PuzzleInput LoadPuzzleInput(const std::string& name, std::uint64_t max_goal_cells) {
  PuzzleInput input;
  try {
    // Declared outside the inner block because the bytes are parsed after the stream is gone.
    std::unique_ptr<FileBytes> bytes;
    {
      TFileStream stream(name, FileMode::kOpenRead);
      input.from_picture = StartsAsPicture(stream);
      if (!input.from_picture) bytes = stream.ReadAll();
    }
    if (input.from_picture) {
      TBitmap bitmap;
      bitmap.LoadFromFile(name);
      // Widened before multiplying: 70000 x 70000 is 4900000000, more than 32 bits hold. The limit
      // is checked before the clue text is built or the goal sized.
      const std::uint64_t cells =
          static_cast<std::uint64_t>(bitmap.Width()) * static_cast<std::uint64_t>(bitmap.Height());
      if (cells > max_goal_cells) {
        // InputError is neither of the types caught below that could alter its text, so it reaches
        // the caller as worded here.
        throw InputError(name + ": a picture of " + std::to_string(bitmap.Width()) + " x " +
                         std::to_string(bitmap.Height()) + " cells is larger than the " +
                         std::to_string(max_goal_cells) + " cells this command takes.");
      }
      input.clue_text = BuildClueText(bitmap);
      // Replaces the whole of input.file, so the goal must be filled in afterwards.
      input.file = ReadPuzzleFile(input.clue_text);
      input.file.goal.resize(static_cast<std::size_t>(cells));
      const BlackMask& mask = bitmap.Mask();
      for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
        for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
          // Row-major: in a picture 5 wide, x 2 of row 3 is cell 3 * 5 + 2 = 17.
          input.file.goal[static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap.Width()) +
                          static_cast<std::size_t>(x)] = mask.IsBlack(x, y);
        }
      }
      bitmap.EnsureIntact();
    } else {
      const auto span = bytes->Bytes();
      input.file =
          ReadPuzzleFile(std::string_view(reinterpret_cast<const char*>(span.data()), span.size()));
    }
  } catch (const Exception& e) {
    throw InputError(ErrorBoxText(e.Message()));
  } catch (const PuzzleFileError& e) {
    const std::string where = e.Line() == 0 ? "" : " line " + std::to_string(e.Line());
    throw InputError(name + where + ": " + e.what() + ".");
  } catch (const std::bad_alloc&) {
    throw InputError(ErrorBoxText(kOutOfMemory));
  }
  return input;
}

}  // namespace nuvrel
