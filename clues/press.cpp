// The press and its sinks: the one place that loads a picture for its clue
// text, checks that a picture read from its file is still whole once its
// text is built, and keeps a picture's file from being emptied before it is
// read whole.
#include "clues/press.h"

#include <memory>

#include "clues/cluetext.h"
#include "graphics/bitmap.h"
#include "platform/filestream.h"
#include "platform/stdstreams.h"

namespace nuvrel {

void RunPress(const std::string& input_name, const std::string& output_name, ClueSink& sink) {
  std::vector<TextBuffer> pieces;
  {
    TBitmap bitmap;
    bitmap.LoadFromFile(input_name);
    const BlackMask& mask = bitmap.Mask();
    if (sink.Streams() && !(mask.IsPacked() && SameFile(input_name, output_name))) {
      ClueTextStream text(mask);
      sink.Begin(output_name);
      text.WriteTo([&sink](std::string_view part) { sink.Write(part); });
      bitmap.EnsureIntact();
      return;
    }
    pieces = BuildClueTextPieces(mask);
    bitmap.EnsureIntact();
  }
  sink.Take(std::move(pieces), output_name);
}

std::unique_ptr<ClueSink> CommandLineSink(const std::string& output_name) {
  if (output_name == "-") return std::make_unique<StandardOutputSink>();
  return std::make_unique<FileSink>();
}

struct FileSink::File {
  explicit File(const std::string& name) : stream(name, FileMode::kCreate) {}
  TFileStream stream;
};

FileSink::FileSink() = default;
FileSink::~FileSink() = default;

void FileSink::Begin(const std::string& output_name) {
  file_ = std::make_unique<File>(output_name);
}

void FileSink::Write(std::string_view part) {
  file_->stream.WriteBuffer(part);
}

void FileSink::Take(std::vector<TextBuffer> pieces, const std::string& output_name) {
  TMemo memo;
  memo.SetTextPieces(std::move(pieces));
  memo.Lines().SaveToFile(output_name);
}

void StandardOutputSink::Take(std::vector<TextBuffer> pieces, const std::string& /*output_name*/) {
  WriteStandardOutput(JoinText(pieces));
}

void MemoSink::Take(std::vector<TextBuffer> pieces, const std::string& output_name) {
  memo_.SetTextPieces(std::move(pieces));
  memo_.Lines().SaveToFile(output_name);
}

}  // namespace nuvrel
