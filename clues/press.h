// One press: load the picture, build its clue text, and put the text where
// the press's sink takes it (the clue file, standard output, or the memo
// that the window then saves). The window's start button and the
// command-line tool both call RunPress. A failure ends the press with the
// exception of the step that failed; the press catches nothing, and what it
// made is released either way.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memo.h"
#include "platform/textbuffer.h"

namespace nuvrel {

// Where a press puts the text. A sink either takes the text part by part
// while it is built (Streams()), or takes it whole once the picture is
// released (Take).
class ClueSink {
 public:
  virtual ~ClueSink() = default;
  virtual bool Streams() const = 0;
  // A streaming sink: Begin once the picture has loaded and the memory for
  // the work is had, then Write for each part in order.
  virtual void Begin(const std::string& /*output_name*/) {}
  virtual void Write(std::string_view /*part*/) {}
  // The whole text, in the pieces it was built in, the picture released.
  virtual void Take(std::vector<TextBuffer> pieces, const std::string& output_name) = 0;
};

// The clue file, written while the text is built. It is created only once
// the picture has loaded and the memory for the work is had, so a picture
// that fails to load leaves it as it was; a failure after that (a 1-bit
// picture whose file another program cut short meanwhile: EReadError)
// leaves what was written.
class FileSink : public ClueSink {
 public:
  FileSink();
  ~FileSink() override;
  bool Streams() const override { return true; }
  void Begin(const std::string& output_name) override;
  void Write(std::string_view part) override;
  // The text built whole first (the clue file is the picture's file),
  // written with one write.
  void Take(std::vector<TextBuffer> pieces, const std::string& output_name) override;

 private:
  struct File;
  std::unique_ptr<File> file_;
};

// Standard output, written with one write once the text is whole.
class StandardOutputSink : public ClueSink {
 public:
  bool Streams() const override { return false; }
  void Take(std::vector<TextBuffer> pieces, const std::string& output_name) override;
};

// The window's memo: the text goes into it, in the pieces it was built in,
// and from there to the clue file with one write, never copied into one
// string on the way. On failure the memo and the clue file are left as the
// failing step found them, except that a write that falls short leaves the
// clue file holding what was written.
class MemoSink : public ClueSink {
 public:
  explicit MemoSink(TMemo& memo) : memo_(memo) {}
  bool Streams() const override { return false; }
  void Take(std::vector<TextBuffer> pieces, const std::string& output_name) override;

 private:
  TMemo& memo_;
};

// The command-line tool's sink: standard output for the name "-", the clue
// file of that name otherwise.
std::unique_ptr<ClueSink> CommandLineSink(const std::string& output_name);

// The press. A 1-bit picture is read from its file until its text is done:
// when that file is the output file too, the text is built whole, and the
// picture's file let go, before the output is emptied.
void RunPress(const std::string& input_name, const std::string& output_name, ClueSink& sink);

}  // namespace nuvrel
