/*
 * Draws the panels and headings of the reports onto a PlotCanvas and works out the file names a
 * report is written under. DrawChartPanel first fixes the scale: it raises the top of the y axis
 * to the largest finite value, takes a step from TickStep and rounds the top up to a whole step.
 * Two small lambdas then turn values and column numbers into pixels, and all later drawing goes
 * through them. The order of drawing matters, since shaded columns and grid go down before the
 * bars or lines that must stay visible on top.
 */
#include "app/reports/chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/plot_canvas.h"

namespace app {

using platform::PlotCanvas;
using platform::TextAlign;
using platform::Vec2;
using platform::Vec3;

namespace {
constexpr Vec3 kGrid{0.86f, 0.86f, 0.88f};
constexpr float kAxisLeft = 64, kAxisBottom = 40, kTitle = 26;

// A step of 1, 2 or 5 times a power of ten giving about five ticks over the range.
float TickStep(float range) {
  // Written as a negation so that a NaN range also gets the step 1, not only zero and negative
  // ones.
  if (!(range > 0)) return 1;
  const float raw = range / 5;
  const float power = std::pow(10.0f, std::floor(std::log10(raw)));
  for (float m : {1.0f, 2.0f, 5.0f})
    if (raw <= m * power) return m * power;
  // Reached when raw lies between 5 and 10 times the power: a range of 37 gives raw 7.4 and power
  // 1, so the step is 10.
  return 10 * power;
}

std::string TickLabel(float v, bool percent) {
  char buf[32];
  // Rounds instead of cutting, as a float such as 0.29 times 100 can land just below 29.
  if (percent) std::snprintf(buf, sizeof buf, "%d%%", int(std::lround(v * 100)));
  else std::snprintf(buf, sizeof buf, "%g", double(v));
  return buf;
}
}  // namespace

void DrawReportHeading(PlotCanvas& canvas, const std::string& title, const std::string& subtitle) {
  canvas.Text(Vec2(20, 32), title, 22, kChartInk, TextAlign::kLeft, true);
  canvas.Text(Vec2(20, 56), subtitle, 13, kChartInk);
}

Vec3 SeriesColour(std::size_t i) {
  static const Vec3 colours[8] = {{0.85f, 0.33f, 0.10f}, {0.00f, 0.45f, 0.74f}, {0.47f, 0.67f, 0.19f},
                                  {0.49f, 0.18f, 0.56f}, {0.93f, 0.69f, 0.13f}, {0.30f, 0.75f, 0.93f},
                                  {0.64f, 0.08f, 0.18f}, {0.35f, 0.35f, 0.35f}};
  return colours[i % 8];
}

void DrawChartPanel(PlotCanvas& c, Vec2 topLeft, Vec2 size, const std::vector<std::string>& columns,
                    const std::string& xLabel, const ChartPanel& panel) {
  const Vec2 plotTop = topLeft + Vec2(kAxisLeft, kTitle);
  const Vec2 plotSize = size - Vec2(kAxisLeft + 12, kTitle + kAxisBottom);
  // At least one column, so that an empty report does not divide by zero.
  const std::size_t n = std::max<std::size_t>(columns.size(), 1);
  const float columnWidth = plotSize.x / float(n);

  float yMax = panel.yMax;
  for (const ChartSeries& s : panel.series)
    for (float v : s.values)
      if (std::isfinite(v)) yMax = std::max(yMax, v);
  const float step = panel.counts ? std::max(1.0f, TickStep(yMax - panel.yMin)) : TickStep(yMax - panel.yMin);
  // Rounds the top up to a whole step: a largest value of 12 over 0 has step 5 and ends at 15. The
  // small subtraction keeps a value already on a tick from gaining an empty step through rounding
  // error.
  yMax = panel.yMin + std::ceil((yMax - panel.yMin) / step - 1e-4f) * step;
  // Pixel y grows downwards, so the fraction is turned round: yMin lands on the bottom edge and
  // yMax on the top one.
  auto yPixel = [&](float v) { return plotTop.y + plotSize.y * (1 - (v - panel.yMin) / (yMax - panel.yMin)); };
  auto xCentre = [&](std::size_t i) { return plotTop.x + (float(i) + 0.5f) * columnWidth; };

  c.Text(topLeft + Vec2(kAxisLeft, 17), panel.title, 15, kChartInk, TextAlign::kLeft, true);
  for (const ChartMark& m : panel.marks)
    if (m.column < n)
      c.FillRect(Vec2(plotTop.x + float(m.column) * columnWidth, plotTop.y), Vec2(columnWidth, plotSize.y), m.colour,
                 0.25f);

  // Adding the step repeatedly gathers rounding error; the slack of a thousandth of a step keeps
  // the top tick from being lost.
  for (float v = panel.yMin; v <= yMax + step * 1e-3f; v += step) {
    const float y = yPixel(v);
    c.Line(Vec2(plotTop.x, y), Vec2(plotTop.x + plotSize.x, y), kGrid);
    c.Text(Vec2(plotTop.x - 6, y + 4), TickLabel(v, panel.percent), 11, kChartInk, TextAlign::kRight);
  }
  c.TextUp(Vec2(topLeft.x + 14, plotTop.y + plotSize.y / 2), panel.yLabel, 12, kChartInk);

  // Every column's label when they fit, else every fifth.
  const std::size_t every = columnWidth >= 18 ? 1 : 5;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // The last column keeps its label even when it is not a fifth one, so the end of the axis can
    // be read.
    if (i % every != 0 && i + 1 != columns.size()) continue;
    c.Line(Vec2(xCentre(i), plotTop.y + plotSize.y), Vec2(xCentre(i), plotTop.y + plotSize.y + 4), kChartInk);
    c.Text(Vec2(xCentre(i), plotTop.y + plotSize.y + 16), columns[i], 11, kChartInk, TextAlign::kCentre);
  }
  c.Text(Vec2(plotTop.x + plotSize.x / 2, plotTop.y + plotSize.y + 33), xLabel, 12, kChartInk, TextAlign::kCentre);

  const std::size_t count = panel.series.size();
  for (std::size_t si = 0; si < count; ++si) {
    const ChartSeries& s = panel.series[si];
    if (panel.bars) {
      const float barWidth = columnWidth * 0.8f / float(std::max<std::size_t>(count, 1));
      for (std::size_t i = 0; i < s.values.size() && i < n; ++i) {
        if (!std::isfinite(s.values[i])) continue;
        const float x = plotTop.x + float(i) * columnWidth + columnWidth * 0.1f + float(si) * barWidth;
        const float y = yPixel(s.values[i]);
        c.FillRect(Vec2(x, y), Vec2(barWidth, yPixel(panel.yMin) - y), s.colour);
      }
    } else {
      // Lines join neighbouring columns that both have a value; each series sits a little apart,
      // so that equal values do not hide one another.
      const float shift = (float(si) - float(count - 1) / 2) * 3;
      std::vector<Vec2> run;
      auto flush = [&] {
        c.Polyline(run, s.colour, 2);
        run.clear();
      };
      for (std::size_t i = 0; i < s.values.size() && i < n; ++i) {
        if (!std::isfinite(s.values[i])) {
          flush();
          continue;
        }
        const Vec2 p(xCentre(i) + shift, yPixel(s.values[i]));
        run.push_back(p);
        c.FillCircle(p, 3, s.colour);
      }
      // Draws the run still open after the last value; without it a series that does not end in a
      // gap would lose its final line.
      flush();
    }
  }
  c.StrokeRect(plotTop, plotSize, kChartInk);

  // Legend along the top right.
  float x = plotTop.x + plotSize.x;
  // Placed from the right edge leftwards, last series first, so that the names read in series
  // order from left to right.
  for (std::size_t si = count; si-- > 0;) {
    const ChartSeries& s = panel.series[si];
    const float w = c.TextWidth(s.name, 12);
    x -= w;
    c.Text(Vec2(x, topLeft.y + 17), s.name, 12, kChartInk);
    x -= 20;
    c.FillRect(Vec2(x, topLeft.y + 8), Vec2(14, 10), s.colour);
    x -= 16;
  }
}

}  // namespace app

namespace app {

// Every ending tested has four characters, which is why a fixed 4 is cut off. "a.csv" gives base
// "a" and picture "a.png"; a name that is nothing but an ending, such as ".csv", is kept whole as
// the base.
ReportFiles ReportFilesOf(const std::string& out) {
  auto endsWith = [&](const char* tail) {
    const std::string t(tail);
    return out.size() > t.size() && out.compare(out.size() - t.size(), t.size(), t) == 0;
  };
  for (const char* tail : {".svg", ".png", ".csv"}) {
    if (endsWith(tail)) {
      const std::string base = out.substr(0, out.size() - 4);
      return {base, base + (std::string(tail) == ".svg" ? ".svg" : ".png")};
    }
  }
  return {out, out + ".png"};
}

}  // namespace app
