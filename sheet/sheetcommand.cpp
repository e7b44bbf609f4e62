// The sheet command: options, the picture read as for a clue file, the sheet
// drawn whole in memory, then written.
#include "sheet/sheetcommand.h"

#include <filesystem>
#include <new>
#include <optional>
#include <vector>

#include "clues/cluetext.h"
#include "graphics/bitmap.h"
#include "platform/exceptions.h"
#include "platform/filestream.h"
#include "platform/stdstreams.h"
#include "sheet/sheet.h"

namespace nuvrel {

namespace {

std::optional<SheetFormat> FormatNamed(const std::string& name) {
  if (name == "pdf") return SheetFormat::kPdf;
  if (name == "svg") return SheetFormat::kSvg;
  return std::nullopt;
}

// The exit statuses, as the clue command's.
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct SheetRequest {
  SheetOptions options;
  bool solution = false;
  std::optional<std::string> title;
  std::vector<std::string> names;
};

// Reads the options as the clue command does: before "--", and with a value
// as the next argument or after "=". Nothing when the usage is wrong.
std::optional<SheetRequest> ReadRequest(std::span<const std::string> args) {
  SheetRequest request;
  bool format = false;
  bool page = false;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_done || arg == "-" || arg.empty() || arg[0] != '-') {
      request.names.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    if (arg == "--solution" && !request.solution) {
      request.solution = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string option = arg.substr(0, equals);
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return std::nullopt;
    }
    if (option == "--format" && !format && FormatNamed(value)) {
      request.options.format = *FormatNamed(value);
      format = true;
    } else if (option == "--page" && !page && (value == "a4" || value == "letter")) {
      request.options.paper = value == "a4" ? Paper::kA4 : Paper::kLetter;
      page = true;
    } else if (option == "--title" && !request.title) {
      request.title = value;
    } else {
      return std::nullopt;
    }
  }
  if (!format || request.names.size() != 2) return std::nullopt;
  return request;
}

// The sheet's bytes, drawn from the picture, which is let go before they are
// written (the output may be the picture's own file).
std::string MakeSheet(const SheetRequest& request) {
  TBitmap bitmap;
  bitmap.LoadFromFile(request.names[0]);
  const ClueLists clues = ClueLists::FromClueText(BuildClueText(bitmap));
  CellIsBlack is_black;
  if (request.solution) {
    is_black = [&bitmap](std::int64_t x, std::int64_t y) {
      return bitmap.Mask().IsBlack(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    };
  }
  struct Release {
    ~Release() { ReleaseDrawingCaches(); }
  } release;
  std::string sheet = DrawSheet(clues, request.options, is_black);
  bitmap.EnsureIntact();
  return sheet;
}

}  // namespace

int RunSheetCommand(std::span<const std::string> args) {
  std::optional<SheetRequest> request = ReadRequest(args);
  if (!request) {
    WriteStandardError(kSheetUsage + 1);
    return kExitUsage;
  }
  const std::string& input = request->names[0];
  const std::string& output = request->names[1];
  request->options.title =
      request->title ? *request->title : std::filesystem::path(input).stem().string();
  try {
    const std::string sheet = MakeSheet(*request);
    if (output == "-") {
      WriteStandardOutput(sheet);
    } else {
      TFileStream file(output, FileMode::kCreate);
      file.WriteBuffer(sheet);
    }
    return kExitSuccess;
  } catch (const Exception& e) {
    // The same one line as the clue command's.
    WriteStandardError(std::string("nuvrel-clues: ") + ErrorBoxText(e.Message()) + '\n');
  } catch (const std::bad_alloc&) {
    WriteStandardError(std::string("nuvrel-clues: ") + ErrorBoxText(kOutOfMemory) + '\n');
  }
  return kExitFailure;
}

}  // namespace nuvrel
