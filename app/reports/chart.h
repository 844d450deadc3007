// Charts of the reports: panels of per-level values, as lines with points or as grouped bars,
// with axes, grid, legend and shaded columns for levels that stand out.
#pragma once

#include <string>
#include <vector>

#include "platform/math.h"

namespace platform {
class PlotCanvas;
}

namespace app {

struct ChartSeries {
  std::string name;
  platform::Vec3 colour;
  std::vector<float> values;  // one per column; NaN: no value there
};

// A shaded column behind the plot, with a short note under the axis.
struct ChartMark {
  std::size_t column;
  platform::Vec3 colour;
};

struct ChartPanel {
  std::string title;
  std::string yLabel;
  float yMin = 0, yMax = 1;  // yMax is raised to the largest value when that is above it
  bool bars = false;         // grouped bars instead of lines
  bool percent = false;      // y ticks as percentages of 1
  bool counts = false;       // whole-number values: ticks at least 1 apart
  std::vector<ChartSeries> series;
  std::vector<ChartMark> marks;
};

// Draws a panel into the rectangle (top left, size) of the canvas; columns are labelled with
// `columns` under the x axis, titled `xLabel`.
void DrawChartPanel(platform::PlotCanvas& canvas, platform::Vec2 topLeft, platform::Vec2 size,
                    const std::vector<std::string>& columns, const std::string& xLabel, const ChartPanel& panel);

// The ink of every report's text and axes.
inline constexpr platform::Vec3 kChartInk{0.1f, 0.1f, 0.12f};

// A report's heading at the top left of its canvas: the title, and under it the subtitle.
void DrawReportHeading(platform::PlotCanvas& canvas, const std::string& title, const std::string& subtitle);

// Series colours, distinct for up to 8 series.
platform::Vec3 SeriesColour(std::size_t i);

}  // namespace app

namespace app {

// The files of a report named OUT on the command line: OUT.csv beside the picture OUT.png, or
// OUT.svg when OUT ends in ".svg" (an ending ".png" or ".csv" is dropped from the base too).
struct ReportFiles {
  std::string base;     // OUT without its ending
  std::string picture;  // base + ".png" or ".svg"
};
ReportFiles ReportFilesOf(const std::string& out);

}  // namespace app
