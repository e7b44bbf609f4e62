// One press of the start button: load the picture, build its clue text, put
// the text in the memo, write the memo to the clue file. A failure ends the
// press with the exception of the step that failed; the press catches
// nothing, and what it made is released either way.
#pragma once

#include <string>

#include "platform/memo.h"

namespace nuvrel {

// Loads the picture of the input name into a fresh bitmap and returns its
// clue text; the bitmap is released before it returns.
std::string LoadClueText(const std::string& input_name);

// The whole press. On failure the memo and the clue file are left as the
// failing step found them, except that a write that falls short leaves the
// clue file holding what was written.
void RunStartCommand(const std::string& input_name, const std::string& output_name, TMemo& memo);

// The same press without a memo, as the command-line tool makes it: the clue
// file is written while the text is built. It is created only once the
// picture has loaded and the memory for the work is had, so a picture that
// fails to load leaves it as it was; a failure after that (a 1-bit picture
// whose file another program cut short meanwhile: EReadError) leaves what
// was written. A 1-bit picture whose file is the clue file too is built
// whole, and its file let go, before the clue file is emptied.
void WriteClueFile(const std::string& input_name, const std::string& output_name);

}  // namespace nuvrel
