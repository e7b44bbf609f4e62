// The sheet drawn with cairo: one drawing for both PDF and SVG, written into
// memory so that nothing reaches the output file unless the whole drawing
// was made. A file of its own because it is the only one that calls cairo
// (and fontconfig, whose caches it releases).
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "sheet/sheet.h"
#include "sheet/sheetlayout.h"
#include "sheet/sheettext.h"

namespace nuvrel {

namespace {

// Line widths, in points: the thin lines between cells, the bold ones every
// fifth cell, the grid's edge.
constexpr double kThinLine = 0.5;
constexpr double kBoldLine = 1.4;
constexpr double kEdgeLine = 2.0;
// The clue areas' shade: light enough that no printer drowns the numbers.
constexpr double kClueShade = 0.9;
constexpr double kTitleSize = 16.0;
// A number's size, and its width at most, as parts of a cell: two figures
// keep clear of the bold line at the grid's edge.
constexpr double kNumberSize = 0.55;
constexpr double kNumberWidth = 0.8;
constexpr char kFontFamily[] = "DejaVu Sans";

struct Output {
  std::string bytes;
};

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  try {
    static_cast<Output*>(closure)->bytes.append(reinterpret_cast<const char*>(data), length);
  } catch (const std::exception&) {
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

void ThrowFor(cairo_status_t status) {
  if (status == CAIRO_STATUS_SUCCESS) return;
  if (status == CAIRO_STATUS_NO_MEMORY) throw EOutOfMemory(kOutOfMemory);
  throw EOutOfResources(cairo_status_to_string(status));
}

struct SurfaceCloser {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextCloser {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

class SheetPainter {
 public:
  SheetPainter(cairo_t* cr, const ClueLists& clues, const SheetLayout& layout, bool keep_text)
      : cr_(cr), clues_(clues), layout_(layout), cell_(layout.page.cell), keep_text_(keep_text) {
    cairo_select_font_face(cr_, kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    // Advances at their true size, not rounded to a screen's pixels.
    cairo_font_options_t* font_options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(font_options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(font_options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr_, font_options);
    cairo_font_options_destroy(font_options);
  }

  void Shade() {
    cairo_set_source_rgb(cr_, kClueShade, kClueShade, kClueShade);
    cairo_rectangle(cr_, layout_.grid_left, layout_.top, Across(clues_.Width()),
                    Across(layout_.column_clue_places));
    cairo_rectangle(cr_, layout_.left, layout_.grid_top, Across(layout_.row_clue_places),
                    Across(clues_.Height()));
    cairo_fill(cr_);
  }

  // The answer: each row's runs of black cells filled as one rectangle.
  void FillBlack(const CellIsBlack& is_black) {
    cairo_set_source_rgb(cr_, 0, 0, 0);
    for (std::int64_t y = 0; y < clues_.Height(); ++y) {
      std::int64_t run_start = -1;
      for (std::int64_t x = 0; x <= clues_.Width(); ++x) {
        const bool black = x < clues_.Width() && is_black(x, y);
        if (black && run_start < 0) run_start = x;
        if (!black && run_start >= 0) {
          cairo_rectangle(cr_, layout_.grid_left + Across(run_start), layout_.grid_top + Across(y),
                          Across(x - run_start), cell_);
          run_start = -1;
        }
      }
      // One path a row keeps the path small for a large picture.
      cairo_fill(cr_);
    }
  }

  // Lines between the cells, carried on through the clue areas so that the
  // eye follows each line's clues to it; every fifth one bold.
  void Lines() {
    const double right = layout_.grid_left + Across(clues_.Width());
    const double bottom = layout_.grid_top + Across(clues_.Height());
    for (const bool bold : {false, true}) {
      for (std::int64_t x = 1; x < clues_.Width(); ++x) {
        if ((x % 5 == 0) != bold) continue;
        cairo_move_to(cr_, layout_.grid_left + Across(x), layout_.top);
        cairo_line_to(cr_, layout_.grid_left + Across(x), bottom);
      }
      for (std::int64_t y = 1; y < clues_.Height(); ++y) {
        if ((y % 5 == 0) != bold) continue;
        cairo_move_to(cr_, layout_.left, layout_.grid_top + Across(y));
        cairo_line_to(cr_, right, layout_.grid_top + Across(y));
      }
      Stroke(bold ? kBoldLine : kThinLine, bold ? 0.0 : 0.25);
    }
    // The clue areas' outer edges, thin; the grid's edge, bold.
    cairo_move_to(cr_, layout_.grid_left, layout_.top);
    cairo_line_to(cr_, right, layout_.top);
    cairo_line_to(cr_, right, layout_.grid_top);
    cairo_move_to(cr_, layout_.left, layout_.grid_top);
    cairo_line_to(cr_, layout_.left, bottom);
    cairo_line_to(cr_, layout_.grid_left, bottom);
    Stroke(kThinLine, 0.0);
    if (clues_.Width() > 0 && clues_.Height() > 0) {
      cairo_rectangle(cr_, layout_.grid_left, layout_.grid_top, Across(clues_.Width()),
                      Across(clues_.Height()));
      cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
      Stroke(kEdgeLine, 0.0);
    }
  }

  // Each column's clues stacked above it, the last next to the grid; each
  // row's left of it, the last next to the grid. An empty line shows a 0.
  void Clues() {
    cairo_set_source_rgb(cr_, 0, 0, 0);
    for (std::int64_t x = 0; x < clues_.Width(); ++x) {
      const auto runs = clues_.Column(x);
      const std::int64_t count = std::max<std::int64_t>(static_cast<std::int64_t>(runs.size()), 1);
      for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t place = layout_.column_clue_places - count + i;
        Number(runs.empty() ? 0 : runs[static_cast<std::size_t>(i)],
               layout_.grid_left + Across(x) + cell_ / 2, layout_.top + Across(place) + cell_ / 2);
      }
    }
    for (std::int64_t y = 0; y < clues_.Height(); ++y) {
      const auto runs = clues_.Row(y);
      const std::int64_t count = std::max<std::int64_t>(static_cast<std::int64_t>(runs.size()), 1);
      for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t place = layout_.row_clue_places - count + i;
        // Moved left by half the grid's edge, which takes that much of the
        // place next to it.
        Number(runs.empty() ? 0 : runs[static_cast<std::size_t>(i)],
               layout_.left + Across(place) + cell_ / 2 - kEdgeLine / 2,
               layout_.grid_top + Across(y) + cell_ / 2);
      }
    }
  }

  void Title(const std::string& title) {
    if (title.empty()) return;
    double size = kTitleSize;
    cairo_set_font_size(cr_, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr_, title.c_str(), &extents);
    // A long title is made smaller to stay within the margins.
    const double room = layout_.page.width - 2 * kPageMargin;
    if (extents.x_advance > room) {
      size *= room / extents.x_advance;
      cairo_set_font_size(cr_, size);
      cairo_text_extents(cr_, title.c_str(), &extents);
    }
    const double centre = layout_.page.width / 2;
    cairo_move_to(cr_, centre - extents.x_advance / 2, layout_.title_baseline);
    cairo_show_text(cr_, title.c_str());
    Keep(title, centre, layout_.title_baseline, size);
  }

  std::vector<PlacedText>& Texts() { return texts_; }

 private:
  double Across(std::int64_t cells) const { return static_cast<double>(cells) * cell_; }

  void Stroke(double width, double grey) {
    cairo_set_source_rgb(cr_, grey, grey, grey);
    cairo_set_line_width(cr_, width);
    cairo_stroke(cr_);
  }

  // A number centred on (x, y): made smaller when its digits would not fit
  // in a cell's width, all numbers of one length alike.
  void Number(std::uint32_t value, double x, double y) {
    const std::string text = std::to_string(value);
    Fit& fit = fits_[text.size()];
    if (fit.size == 0) {
      fit.size = kNumberSize * cell_;
      cairo_set_font_size(cr_, fit.size);
      cairo_text_extents_t extents;
      const std::string zeros(text.size(), '0');
      cairo_text_extents(cr_, zeros.c_str(), &extents);
      if (extents.x_advance > kNumberWidth * cell_) {
        fit.size *= kNumberWidth * cell_ / extents.x_advance;
        cairo_set_font_size(cr_, fit.size);
        cairo_text_extents(cr_, zeros.c_str(), &extents);
      }
      fit.advance = extents.x_advance;
      // Figures all have a zero's height: one baseline for all numbers.
      fit.drop = -extents.y_bearing / 2;
    }
    cairo_set_font_size(cr_, fit.size);
    cairo_move_to(cr_, x - fit.advance / 2, y + fit.drop);
    cairo_show_text(cr_, text.c_str());
    Keep(text, x, y + fit.drop, fit.size);
  }

  void Keep(const std::string& text, double x, double baseline, double size) {
    if (keep_text_) texts_.push_back(PlacedText{text, x, baseline, size});
  }

  struct Fit {
    double size = 0;
    double advance = 0;
    double drop = 0;
  };

  cairo_t* cr_;
  const ClueLists& clues_;
  const SheetLayout& layout_;
  const double cell_;
  const bool keep_text_;
  std::array<Fit, 11> fits_{};  // by the number of digits, at most 10
  std::vector<PlacedText> texts_;
};

}  // namespace

std::string DrawSheet(const ClueLists& clues, const SheetOptions& options,
                      const CellIsBlack& is_black) {
  const SheetLayout layout = LayOutSheet(clues, options.paper);
  const std::string title = PrintableTitle(options.title);
  const bool svg = options.format == SheetFormat::kSvg;
  Output output;
  std::vector<PlacedText> texts;
  {
    std::unique_ptr<cairo_surface_t, SurfaceCloser> surface(
        svg ? cairo_svg_surface_create_for_stream(Append, &output, layout.page.width,
                                                  layout.page.height)
            : cairo_pdf_surface_create_for_stream(Append, &output, layout.page.width,
                                                  layout.page.height));
    ThrowFor(cairo_surface_status(surface.get()));
    if (!svg) {
      cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
      cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "nuvrel-clues");
    }
    {
      std::unique_ptr<cairo_t, ContextCloser> cr(cairo_create(surface.get()));
      SheetPainter painter(cr.get(), clues, layout, svg);
      painter.Shade();
      if (is_black) painter.FillBlack(is_black);
      painter.Lines();
      painter.Clues();
      painter.Title(title);
      ThrowFor(cairo_status(cr.get()));
      texts = std::move(painter.Texts());
    }
    cairo_surface_finish(surface.get());
    ThrowFor(cairo_surface_status(surface.get()));
  }
  if (svg) return WithTextLayer(std::move(output.bytes), texts);
  return std::move(output.bytes);
}

void ReleaseDrawingCaches() {
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace nuvrel
