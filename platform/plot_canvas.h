// PlotCanvas: a 2D drawing in pixels (origin top left, y down) of lines, shapes and text, kept
// as vector drawing and written out as a PNG or an SVG file. The level maps and the report
// charts draw on it; the desktop build draws with cairo (platform/desktop/cairo_plot_canvas.cpp).
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/math.h"

namespace platform {

enum class TextAlign { kLeft, kCentre, kRight };

class PlotCanvas {
 public:
  // A white canvas of width x height pixels (both at least 1).
  PlotCanvas(int width, int height);
  ~PlotCanvas();
  PlotCanvas(const PlotCanvas&) = delete;
  PlotCanvas& operator=(const PlotCanvas&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }

  // Colours are linear 0..1 RGB; alpha 1 is opaque.
  void FillRect(Vec2 topLeft, Vec2 size, Vec3 colour, float alpha = 1.0f);
  void StrokeRect(Vec2 topLeft, Vec2 size, Vec3 colour, float lineWidth = 1.0f);
  void FillCircle(Vec2 centre, float radius, Vec3 colour);
  void StrokeCircle(Vec2 centre, float radius, Vec3 colour, float lineWidth = 1.0f);
  void FillPolygon(std::span<const Vec2> points, Vec3 colour);
  // An open line through the points; dashed draws 6-pixel dashes.
  void Polyline(std::span<const Vec2> points, Vec3 colour, float lineWidth = 1.0f, bool dashed = false);
  void Line(Vec2 from, Vec2 to, Vec3 colour, float lineWidth = 1.0f, bool dashed = false);
  // Text in DejaVu Sans, size in pixels; `at` is the left, centre or right end of its baseline.
  void Text(Vec2 at, std::string_view text, float size, Vec3 colour, TextAlign align = TextAlign::kLeft,
            bool bold = false);
  // Text turned a quarter anticlockwise (reading upwards), centred on `at`: a vertical axis title.
  void TextUp(Vec2 at, std::string_view text, float size, Vec3 colour);
  float TextWidth(std::string_view text, float size, bool bold = false) const;

  // Writes the drawing: SVG when the path ends in ".svg", otherwise PNG. Throws
  // std::runtime_error naming the file when it cannot be written.
  void Save(const std::string& path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int width_, height_;
};

}  // namespace platform
