// PlotCanvas on cairo. Implements: every drawing call onto a cairo recording surface, replayed
// at Save onto an image surface (PNG) or an SVG surface, so one drawing serves both formats;
// text with cairo's own font selection (DejaVu Sans through fontconfig).
#include "platform/plot_canvas.h"

#include <cairo/cairo-svg.h>
#include <cairo/cairo.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace platform {

namespace {
constexpr const char* kFontFamily = "DejaVu Sans";

// The source colour stays set on the context, so each drawing method calls this before it fills,
// strokes or shows text.
void Colour(cairo_t* cr, Vec3 c, float alpha = 1.0f) { cairo_set_source_rgba(cr, c.x, c.y, c.z, alpha); }

// Adds an open line through the points to the current path without drawing it; the caller closes,
// fills or strokes. An empty span adds nothing, which also keeps points[0] valid.
void Path(cairo_t* cr, std::span<const Vec2> points) {
  if (points.empty()) return;
  cairo_move_to(cr, points[0].x, points[0].y);
  for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x, points[i].y);
}

// Text and TextWidth both choose the font here, so a measured width matches what is later drawn at
// the same size and weight.
void Font(cairo_t* cr, float size, bool bold) {
  cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

// Only s is lowered before comparing, so tail must be given in lower case: "PLOT.SVG" matches
// ".svg", but nothing matches ".SVG". The length check comes first because std::equal reads as
// many characters from s as tail has.
bool EndsWith(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  return std::equal(tail.rbegin(), tail.rend(), s.rbegin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}
}  // namespace

struct PlotCanvas::Impl {
  cairo_surface_t* surface = nullptr;  // the recording
  cairo_t* cr = nullptr;
};

// Sizes below 1 become 1, so the recording and both output surfaces have a real area. The white
// paint is the first recorded operation and lies under everything drawn later; without it the
// picture would have a transparent background. The round line join is set once and holds for every
// later stroke.
PlotCanvas::PlotCanvas(int width, int height)
    : impl_(std::make_unique<Impl>()), width_(std::max(1, width)), height_(std::max(1, height)) {
  const cairo_rectangle_t extents{0, 0, double(width_), double(height_)};
  impl_->surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
  impl_->cr = cairo_create(impl_->surface);
  cairo_set_source_rgb(impl_->cr, 1, 1, 1);
  cairo_paint(impl_->cr);
  cairo_set_line_join(impl_->cr, CAIRO_LINE_JOIN_ROUND);
}

// The context goes before the surface it draws on, the reverse of how they were made.
PlotCanvas::~PlotCanvas() {
  cairo_destroy(impl_->cr);
  cairo_surface_destroy(impl_->surface);
}

void PlotCanvas::FillRect(Vec2 topLeft, Vec2 size, Vec3 colour, float alpha) {
  cairo_t* cr = impl_->cr;
  Colour(cr, colour, alpha);
  cairo_rectangle(cr, topLeft.x, topLeft.y, size.x, size.y);
  cairo_fill(cr);
}

void PlotCanvas::StrokeRect(Vec2 topLeft, Vec2 size, Vec3 colour, float lineWidth) {
  cairo_t* cr = impl_->cr;
  Colour(cr, colour);
  cairo_set_line_width(cr, lineWidth);
  cairo_rectangle(cr, topLeft.x, topLeft.y, size.x, size.y);
  cairo_stroke(cr);
}

void PlotCanvas::FillCircle(Vec2 centre, float radius, Vec3 colour) {
  cairo_t* cr = impl_->cr;
  Colour(cr, colour);
  // A new sub-path keeps cairo from joining a leftover current point to the start of the arc with
  // a straight line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, centre.x, centre.y, radius, 0, 6.283185307179586);
  cairo_fill(cr);
}

void PlotCanvas::StrokeCircle(Vec2 centre, float radius, Vec3 colour, float lineWidth) {
  cairo_t* cr = impl_->cr;
  Colour(cr, colour);
  cairo_set_line_width(cr, lineWidth);
  cairo_new_sub_path(cr);
  cairo_arc(cr, centre.x, centre.y, radius, 0, 6.283185307179586);
  cairo_stroke(cr);
}

void PlotCanvas::FillPolygon(std::span<const Vec2> points, Vec3 colour) {
  cairo_t* cr = impl_->cr;
  Colour(cr, colour);
  Path(cr, points);
  // Joins the last point back to the first, so callers need not repeat the first point at the end.
  cairo_close_path(cr);
  cairo_fill(cr);
}

void PlotCanvas::Polyline(std::span<const Vec2> points, Vec3 colour, float lineWidth, bool dashed) {
  // A single point has no segment to draw, so fewer than two points leave the canvas as it was.
  if (points.size() < 2) return;
  cairo_t* cr = impl_->cr;
  Colour(cr, colour);
  cairo_set_line_width(cr, lineWidth);
  const double dash = 6;
  // One dash entry of 6 means 6 units on and 6 off; a count of 0 means a solid line.
  cairo_set_dash(cr, &dash, dashed ? 1 : 0, 0);
  Path(cr, points);
  cairo_stroke(cr);
  // The dash pattern stays on the context, so it is cleared here; otherwise later outlines of
  // rectangles and circles would be dashed too.
  cairo_set_dash(cr, nullptr, 0, 0);
}

void PlotCanvas::Line(Vec2 from, Vec2 to, Vec3 colour, float lineWidth, bool dashed) {
  const Vec2 points[2] = {from, to};
  Polyline(points, colour, lineWidth, dashed);
}

void PlotCanvas::Text(Vec2 at, std::string_view text, float size, Vec3 colour, TextAlign align, bool bold) {
  cairo_t* cr = impl_->cr;
  const std::string s(text);
  Font(cr, size, bold);
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  // The point's x is the left edge, middle or right edge of the text, and its y is the baseline.
  // With at.x 100 and an advance of 40, the text starts at 100, 80 or 60.
  const double x = align == TextAlign::kLeft     ? at.x
                   : align == TextAlign::kCentre ? at.x - e.x_advance / 2
                                                 : at.x - e.x_advance;
  Colour(cr, colour);
  cairo_move_to(cr, x, at.y);
  cairo_show_text(cr, s.c_str());
  // cairo_show_text leaves a current point after the last glyph; dropping it keeps the next path
  // from starting there.
  cairo_new_path(cr);
}

// Draws text that reads from bottom to top, centred on the point. Translating before rotating
// makes that point the pivot, and the save and restore keep the turned axes away from later
// drawing.
void PlotCanvas::TextUp(Vec2 at, std::string_view text, float size, Vec3 colour) {
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  cairo_translate(cr, at.x, at.y);
  cairo_rotate(cr, -1.5707963267948966);
  // After the quarter turn, a positive y offset moves the baseline to the right on the page. At
  // size 20 it moves 7 units, so the letters, which rise to the left, sit roughly centred on at.x.
  Text(Vec2(0, size * 0.35f), text, size, colour, TextAlign::kCentre);
  cairo_restore(cr);
}

// The save and restore put the font back afterwards, so measuring changes nothing for later
// drawing.
float PlotCanvas::TextWidth(std::string_view text, float size, bool bold) const {
  cairo_t* cr = impl_->cr;
  const std::string s(text);
  cairo_save(cr);
  Font(cr, size, bold);
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  cairo_restore(cr);
  return static_cast<float>(e.x_advance);
}

// Replays the recording onto a fresh surface, so a canvas can be saved more than once and in both
// formats. Any name that does not end in .svg gets a PNG. Failure throws after the output surface
// has been released.
void PlotCanvas::Save(const std::string& path) const {
  const bool svg = EndsWith(path, ".svg");
  cairo_surface_t* out = svg ? cairo_svg_surface_create(path.c_str(), width_, height_)
                             : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
  cairo_t* cr = cairo_create(out);
  cairo_set_source_surface(cr, impl_->surface, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Cairo objects keep their first error and ignore later calls, so this one check also covers a
  // failed creation or replay.
  cairo_status_t status = cairo_surface_status(out);
  if (status == CAIRO_STATUS_SUCCESS) {
    if (svg) {
      // An SVG surface may write the rest of its file only when finished, so its status is read
      // again afterwards.
      cairo_surface_finish(out);
      status = cairo_surface_status(out);
    } else {
      status = cairo_surface_write_to_png(out, path.c_str());
    }
  }
  cairo_surface_destroy(out);
  if (status != CAIRO_STATUS_SUCCESS) {
    // A cut-off picture (a full disk, the file-size limit) would pass for a whole one.
    std::error_code ec;
    // The error code overload does not throw, so a failed removal cannot hide the write error
    // reported below.
    std::filesystem::remove(path, ec);
    throw std::runtime_error(path + ": cannot write the " + (svg ? "SVG" : "PNG") + " file (" +
                             cairo_status_to_string(status) + "; check that its folder exists and is writable)");
  }
}

}  // namespace platform

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps the fonts it has matched for the life of the process, and cairo's text asks it
// once; a leak check at exit would report that cache, not a fault of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
