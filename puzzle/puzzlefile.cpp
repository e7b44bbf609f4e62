// Readers and writers of the puzzle formats other than BMP. Each reader
// walks the file line by line and names the line of the first fault; none
// allocates for a size the file announces before it has read the lines that
// justify it.
//
//   clue file (text): "W H" CR LF, then W column lines and H row lines, each
//                     run length followed by a space, every line ended by
//                     CR LF; an empty line is a line without black cells.
//   .nin:             "W H" LF, then H row lines and W column lines, run
//                     lengths apart by spaces, "0" for an empty line.
//   .non:             "key value" lines (width, height, goal; others such
//                     as title are skipped), and the sections "rows" and
//                     "columns", one line a clue, lengths apart by commas,
//                     "0" for an empty line; the goal a row-major string of
//                     0 and 1, quoted or not.
//   puzzleset XML:    <puzzleset><puzzle type="grid"> with <color> names and
//                     characters, <clues type="columns"> and type="rows" of
//                     <line><count>N</count>...</line>, and the goal as
//                     <solution type="goal"><image> rows written |X.X|.
#include "puzzle/puzzlefile.h"

#include <algorithm>

namespace nuvrel {

namespace {

using solver::Puzzle;

constexpr std::uint32_t kMaxNumber = 0x7FFFFFFF;

struct Line {
  std::string_view text;  // without its LF and CR
  std::size_t number;     // from 1
};

std::vector<Line> SplitLines(std::string_view bytes) {
  std::vector<Line> lines;
  std::size_t start = 0;
  std::size_t number = 1;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view text = bytes.substr(start, end - start);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    lines.push_back({text, number++});
    start = end + 1;
  }
  return lines;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back()))
    text.remove_suffix(1);
  return text;
}

std::string Quote(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text.substr(0, 40)) {
    quoted += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  }
  if (text.size() > 40) quoted += "...";
  return quoted + "\"";
}

std::uint32_t ParseNumber(std::string_view token, std::size_t line) {
  if (token.empty() ||
      !std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    throw PuzzleFileError(line, "expected a number, found " + Quote(token));
  }
  std::uint64_t value = 0;
  for (const char c : token) {
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > kMaxNumber) throw PuzzleFileError(line, "number too large: " + Quote(token));
  }
  return static_cast<std::uint32_t>(value);
}

// The run lengths of a line, apart by commas (.non) or by spaces; "0"
// alone is a line without black cells.
std::vector<std::uint32_t> ParseRuns(std::string_view text, bool commas, std::size_t line) {
  std::vector<std::uint32_t> runs;
  text = Trim(text);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of(commas ? "," : " \t", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view token = Trim(text.substr(start, end - start));
    if (!token.empty()) {
      runs.push_back(ParseNumber(token, line));
    } else if (commas) {
      throw PuzzleFileError(line, "empty run length in " + Quote(text));
    }
    start = end + 1;
    if (commas && end + 1 == text.size()) {
      throw PuzzleFileError(line, "empty run length in " + Quote(text));
    }
  }
  if (runs.size() == 1 && runs[0] == 0) runs.clear();
  if (std::find(runs.begin(), runs.end(), 0u) != runs.end()) {
    throw PuzzleFileError(line, "a run length of 0 among others in " + Quote(text));
  }
  return runs;
}

void ParseSize(const Line& line, Puzzle& puzzle) {
  const std::string_view text = Trim(line.text);
  const std::size_t space = text.find_first_of(" \t");
  if (space == std::string_view::npos) {
    throw PuzzleFileError(line.number, "expected the width and the height, found " + Quote(text));
  }
  puzzle.width = static_cast<std::int32_t>(ParseNumber(text.substr(0, space), line.number));
  puzzle.height = static_cast<std::int32_t>(ParseNumber(Trim(text.substr(space)), line.number));
}

// The clue file and .nin: a size line, then lines of run lengths, the
// columns first in the clue file and the rows first in .nin.
PuzzleFile ReadLineFormat(std::string_view bytes, bool columns_first) {
  const std::vector<Line> lines = SplitLines(bytes);
  if (lines.empty()) throw PuzzleFileError(1, "expected the width and the height");
  PuzzleFile file;
  Puzzle& puzzle = file.puzzle;
  ParseSize(lines[0], puzzle);
  const std::uint64_t first_count =
      static_cast<std::uint64_t>(columns_first ? puzzle.width : puzzle.height);
  const std::uint64_t clue_lines =
      static_cast<std::uint64_t>(puzzle.width) + static_cast<std::uint64_t>(puzzle.height);
  std::size_t i = 1;
  for (; i < lines.size() && i - 1 < clue_lines; ++i) {
    auto& list = (i - 1 < first_count) == columns_first ? puzzle.columns : puzzle.rows;
    list.push_back(ParseRuns(lines[i].text, false, lines[i].number));
  }
  if (i - 1 < clue_lines) {
    throw PuzzleFileError(lines.back().number,
                          "the file ends after " + std::to_string(i - 1) + " clue lines of the " +
                              std::to_string(clue_lines) + " its size line announces");
  }
  for (; i < lines.size(); ++i) {
    if (!Trim(lines[i].text).empty()) {
      throw PuzzleFileError(
          lines[i].number,
          "more clue lines than the " + std::to_string(clue_lines) + " its size line announces");
    }
  }
  return file;
}

std::vector<std::uint8_t> ParseGoalString(std::string_view text, const Puzzle& puzzle,
                                          std::size_t line) {
  text = Trim(text);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    text = text.substr(1, text.size() - 2);
  }
  const std::uint64_t cells =
      static_cast<std::uint64_t>(puzzle.width) * static_cast<std::uint64_t>(puzzle.height);
  if (text.size() != cells) {
    throw PuzzleFileError(line, "the goal has " + std::to_string(text.size()) +
                                    " cells, the size " + std::to_string(cells));
  }
  std::vector<std::uint8_t> goal(text.size());
  for (std::size_t c = 0; c < text.size(); ++c) {
    if (text[c] != '0' && text[c] != '1') {
      throw PuzzleFileError(line,
                            "the goal holds " + Quote(text.substr(c, 1)) + ", not only 0 and 1");
    }
    goal[c] = text[c] == '1';
  }
  return goal;
}

PuzzleFile ReadNon(std::string_view bytes) {
  const std::vector<Line> lines = SplitLines(bytes);
  PuzzleFile file;
  Puzzle& puzzle = file.puzzle;
  bool has_width = false;
  bool has_height = false;
  std::size_t rows_line = 0;
  std::size_t columns_line = 0;
  std::size_t goal_line = 0;
  std::string_view goal_text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view text = Trim(lines[i].text);
    if (text.empty() || text[0] == '#') continue;
    const std::size_t space = text.find_first_of(" \t");
    const std::string_view key = text.substr(0, space);
    const std::string_view value =
        space == std::string_view::npos ? std::string_view() : Trim(text.substr(space));
    const std::size_t number = lines[i].number;
    if (key == "width" || key == "height") {
      const auto size = static_cast<std::int32_t>(ParseNumber(value, number));
      (key == "width" ? puzzle.width : puzzle.height) = size;
      (key == "width" ? has_width : has_height) = true;
    } else if (key == "rows" || key == "columns") {
      auto& list = key == "rows" ? puzzle.rows : puzzle.columns;
      (key == "rows" ? rows_line : columns_line) = number;
      list.clear();
      // The section's clue lines, up to a blank line or the next key.
      while (i + 1 < lines.size()) {
        const std::string_view clue = Trim(lines[i + 1].text);
        if (clue.empty() || !(clue[0] >= '0' && clue[0] <= '9')) break;
        list.push_back(ParseRuns(clue, true, lines[i + 1].number));
        ++i;
      }
    } else if (key == "goal") {
      goal_line = number;
      goal_text = value;
    }
  }
  if (!has_width || !has_height) throw PuzzleFileError(0, "no width or no height");
  if (rows_line == 0 || columns_line == 0) throw PuzzleFileError(0, "no rows or no columns");
  if (puzzle.rows.size() != static_cast<std::size_t>(puzzle.height)) {
    throw PuzzleFileError(rows_line, std::to_string(puzzle.rows.size()) +
                                         " rows, but the height is " +
                                         std::to_string(puzzle.height));
  }
  if (puzzle.columns.size() != static_cast<std::size_t>(puzzle.width)) {
    throw PuzzleFileError(columns_line, std::to_string(puzzle.columns.size()) +
                                            " columns, but the width is " +
                                            std::to_string(puzzle.width));
  }
  if (goal_line != 0) file.goal = ParseGoalString(goal_text, puzzle, goal_line);
  return file;
}

// ---- puzzleset XML ----

class XmlReader {
 public:
  explicit XmlReader(std::string_view bytes) : bytes_(bytes) {}
  PuzzleFile Read();

 private:
  std::size_t LineAt(std::size_t offset) const {
    return 1 + static_cast<std::size_t>(std::count(
                   bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
  }
  [[noreturn]] void Fail(std::size_t offset, const std::string& what) const {
    throw PuzzleFileError(LineAt(offset), what);
  }
  // The value of an attribute of the tag text, or "" when it has none.
  static std::string_view Attribute(std::string_view tag, std::string_view name);

  std::string_view bytes_;
};

std::string_view XmlReader::Attribute(std::string_view tag, std::string_view name) {
  std::size_t at = 0;
  while ((at = tag.find(name, at)) != std::string_view::npos) {
    const bool starts = at > 0 && IsSpace(tag[at - 1]);
    std::size_t p = at + name.size();
    at = p;
    if (!starts) continue;
    while (p < tag.size() && IsSpace(tag[p]))
      ++p;
    if (p >= tag.size() || tag[p] != '=') continue;
    ++p;
    while (p < tag.size() && IsSpace(tag[p]))
      ++p;
    if (p >= tag.size() || (tag[p] != '"' && tag[p] != '\'')) continue;
    const std::size_t end = tag.find(tag[p], p + 1);
    if (end == std::string_view::npos) return {};
    return tag.substr(p + 1, end - p - 1);
  }
  return {};
}

PuzzleFile XmlReader::Read() {
  PuzzleFile file;
  Puzzle& puzzle = file.puzzle;
  char black = 'X';
  char white = '.';
  std::vector<std::vector<std::uint32_t>>* clues = nullptr;
  // Whether a <line> is open: its counts go to clues->back(). A pointer to
  // that line would dangle when the list grows or a second <clues> of the
  // same kind starts.
  bool in_line = false;
  bool seen_rows = false;
  bool seen_columns = false;
  bool in_puzzle = false;
  bool in_goal = false;
  std::size_t image_at = 0;
  std::string_view image;
  std::size_t pos = 0;
  while ((pos = bytes_.find('<', pos)) != std::string_view::npos) {
    const std::size_t tag_at = pos;
    if (bytes_.substr(pos, 4) == "<!--") {
      const std::size_t end = bytes_.find("-->", pos);
      if (end == std::string_view::npos) Fail(pos, "a comment without its end");
      pos = end + 3;
      continue;
    }
    const std::size_t end = bytes_.find('>', pos);
    if (end == std::string_view::npos) Fail(pos, "a tag without its end");
    std::string_view tag = bytes_.substr(pos + 1, end - pos - 1);
    pos = end + 1;
    if (tag.empty() || tag[0] == '?' || tag[0] == '!') continue;
    const bool closing = tag[0] == '/';
    if (closing) tag.remove_prefix(1);
    const bool empty_element = !tag.empty() && tag.back() == '/';
    if (empty_element) tag.remove_suffix(1);
    const std::string_view name = tag.substr(0, tag.find_first_of(" \t\r\n"));
    if (name == "puzzle") {
      if (closing) {
        if (in_puzzle) break;  // the first puzzle of a set is the one read
        continue;
      }
      const std::string_view type = Attribute(tag, "type");
      if (!type.empty() && type != "grid") Fail(tag_at, "not a grid puzzle: " + Quote(type));
      in_puzzle = true;
    } else if (!in_puzzle) {
      continue;
    } else if (name == "color" && !closing) {
      const std::string_view colour = Attribute(tag, "name");
      const std::string_view character = Attribute(tag, "char");
      if (character.size() == 1) {
        if (colour == "black") black = character[0];
        if (colour == "white") white = character[0];
      }
    } else if (name == "clues") {
      in_line = false;
      if (closing) {
        clues = nullptr;
        continue;
      }
      const std::string_view type = Attribute(tag, "type");
      if (type == "rows") {
        clues = &puzzle.rows;
        seen_rows = true;
      } else if (type == "columns") {
        clues = &puzzle.columns;
        seen_columns = true;
      } else {
        Fail(tag_at, "clues neither of rows nor of columns: " + Quote(type));
      }
      clues->clear();
    } else if (name == "line" && clues != nullptr) {
      if (!closing) clues->emplace_back();
      in_line = !closing && !empty_element;
    } else if (name == "count" && !closing) {
      if (!in_line || clues == nullptr) Fail(tag_at, "a count outside a line of clues");
      const std::string_view colour = Attribute(tag, "color");
      if (!colour.empty() && colour != "black") {
        Fail(tag_at, "a count of colour " + Quote(colour) + ": only black is read");
      }
      const std::size_t close = bytes_.find("</count>", pos);
      if (close == std::string_view::npos) Fail(tag_at, "a count without </count>");
      const std::uint32_t count =
          ParseNumber(Trim(bytes_.substr(pos, close - pos)), LineAt(tag_at));
      if (count != 0) clues->back().push_back(count);
      pos = close + 8;
    } else if (name == "solution") {
      const std::string_view type = Attribute(tag, "type");
      in_goal = !closing && (type.empty() || type == "goal");
    } else if (name == "image" && !closing && in_goal) {
      const std::size_t close = bytes_.find("</image>", pos);
      if (close == std::string_view::npos) Fail(tag_at, "an image without </image>");
      image = bytes_.substr(pos, close - pos);
      image_at = pos;
      pos = close + 8;
    }
  }
  if (!in_puzzle) throw PuzzleFileError(0, "no <puzzle> element");
  if (!seen_rows || !seen_columns) throw PuzzleFileError(0, "no row clues or no column clues");
  puzzle.width = static_cast<std::int32_t>(puzzle.columns.size());
  puzzle.height = static_cast<std::int32_t>(puzzle.rows.size());
  if (image_at != 0) {
    // Rows written |X.X|, one a line; what lies outside the bars is skipped.
    std::size_t rows = 0;
    std::size_t at = 0;
    while (at < image.size()) {
      std::size_t end = image.find('\n', at);
      if (end == std::string_view::npos) end = image.size();
      const std::string_view row_text = Trim(image.substr(at, end - at));
      const std::size_t row_at = image_at + at;
      at = end + 1;
      if (row_text.empty()) continue;
      if (row_text.size() < 2 || row_text.front() != '|' || row_text.back() != '|') {
        Fail(row_at, "an image row not written between two bars: " + Quote(row_text));
      }
      const std::string_view cells = row_text.substr(1, row_text.size() - 2);
      if (cells.size() != puzzle.columns.size() || rows >= puzzle.rows.size()) {
        Fail(row_at, "an image row that does not match the clues' size");
      }
      for (const char c : cells) {
        if (c != black && c != white) Fail(row_at, "an image cell " + Quote({&c, 1}));
        file.goal.push_back(c == black);
      }
      ++rows;
    }
    if (rows != puzzle.rows.size()) Fail(image_at, "the image has fewer rows than the clues");
  }
  return file;
}

void AppendRuns(std::string& out, const std::vector<std::uint32_t>& runs, std::string_view gap,
                std::string_view empty) {
  if (runs.empty()) out += empty;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (i > 0) out += gap;
    out += std::to_string(runs[i]);
  }
}

}  // namespace

PuzzleFormat SniffPuzzleFormat(std::string_view bytes) {
  std::size_t start = 0;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") start = 3;  // a byte-order mark
  while (start < bytes.size() && IsSpace(bytes[start]))
    ++start;
  if (start < bytes.size()) {
    const char c = bytes[start];
    if (c == '<') return PuzzleFormat::kXml;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '#') return PuzzleFormat::kNon;
    if (c >= '0' && c <= '9') {
      const std::size_t end = bytes.find('\n');
      if (end != std::string_view::npos && end > 0 && bytes[end - 1] == '\r') {
        return PuzzleFormat::kText;
      }
      return PuzzleFormat::kNin;
    }
  }
  throw PuzzleFileError(0, "neither a BMP picture nor a clue file, .non, .nin or XML puzzle");
}

PuzzleFile ReadPuzzleFile(std::string_view bytes) {
  switch (SniffPuzzleFormat(bytes)) {
    case PuzzleFormat::kText:
      return ReadLineFormat(bytes, true);
    case PuzzleFormat::kNin:
      return ReadLineFormat(bytes, false);
    case PuzzleFormat::kNon:
      return ReadNon(bytes);
    case PuzzleFormat::kXml:
      return XmlReader(bytes).Read();
  }
  return {};
}

std::string WritePuzzleFile(const PuzzleFile& file, PuzzleFormat format) {
  const Puzzle& puzzle = file.puzzle;
  const std::string size = std::to_string(puzzle.width) + " " + std::to_string(puzzle.height);
  std::string out;
  switch (format) {
    case PuzzleFormat::kText:
      out = size + "\r\n";
      for (const auto* lines : {&puzzle.columns, &puzzle.rows}) {
        for (const auto& runs : *lines) {
          for (const std::uint32_t length : runs)
            out += std::to_string(length) + " ";
          out += "\r\n";
        }
      }
      break;
    case PuzzleFormat::kNin:
      out = size + "\n";
      for (const auto* lines : {&puzzle.rows, &puzzle.columns}) {
        for (const auto& runs : *lines) {
          AppendRuns(out, runs, " ", "0");
          out += "\n";
        }
      }
      break;
    case PuzzleFormat::kNon:
      out = "width " + std::to_string(puzzle.width) + "\nheight " + std::to_string(puzzle.height) +
            "\n";
      for (const auto& [name, lines] :
           {std::pair{"rows", &puzzle.rows}, {"columns", &puzzle.columns}}) {
        out += std::string("\n") + name + "\n";
        for (const auto& runs : *lines) {
          AppendRuns(out, runs, ",", "0");
          out += "\n";
        }
      }
      if (!file.goal.empty()) {
        out += "\ngoal \"";
        for (const std::uint8_t cell : file.goal)
          out += cell ? '1' : '0';
        out += "\"\n";
      }
      break;
    case PuzzleFormat::kXml:
      out =
          "<?xml version=\"1.0\"?>\n<puzzleset>\n<puzzle type=\"grid\" defaultcolor=\"black\">\n"
          "<color name=\"white\" char=\".\">fff</color>\n"
          "<color name=\"black\" char=\"X\">000</color>\n";
      for (const auto& [name, lines] :
           {std::pair{"columns", &puzzle.columns}, {"rows", &puzzle.rows}}) {
        out += std::string("<clues type=\"") + name + "\">\n";
        for (const auto& runs : *lines) {
          out += "<line>";
          for (const std::uint32_t length : runs) {
            out += "<count>" + std::to_string(length) + "</count>";
          }
          out += "</line>\n";
        }
        out += "</clues>\n";
      }
      if (!file.goal.empty()) {
        out += "<solution type=\"goal\">\n<image>\n";
        const auto width = static_cast<std::size_t>(puzzle.width);
        for (std::size_t y = 0; y < static_cast<std::size_t>(puzzle.height); ++y) {
          out += '|';
          for (std::size_t x = 0; x < width; ++x)
            out += file.goal[y * width + x] ? 'X' : '.';
          out += "|\n";
        }
        out += "</image>\n</solution>\n";
      }
      out += "</puzzle>\n</puzzleset>\n";
      break;
  }
  return out;
}

}  // namespace nuvrel
