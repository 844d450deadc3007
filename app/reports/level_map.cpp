/*
 * Draws a level as a page seen from above, with z running up and x across, and runs the commands
 * that save such pages. MapLayout sizes the page and turns level positions into pixels;
 * DrawLevelMap then paints ground, goal, props, an optional recorded path, title and legend, where
 * later steps cover earlier ones. Each prop's code is looked up as a PropKind, which selects its
 * shape, colour and legend entry. The commands load the level data, refuse bad data or level
 * numbers before drawing, and turn exceptions from drawing or saving into a message and an exit
 * code.
 */
#include "app/reports/level_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <exception>
#include <ostream>

#include "app/modes/command_files.h"
#include "app/modes/replay_run.h"
#include "platform/output_files.h"
#include "platform/plot_canvas.h"
#include "platform/resources.h"

namespace app {

using platform::PlotCanvas;
using platform::TextAlign;
using platform::Vec2;
using platform::Vec3;

namespace {

// The scene's track: 4.4 wide; the boss stands on its stage, drawn out to 3 past it.
constexpr float kTrackHalfWidth = 2.2f;
constexpr float kStartZ = -2.0f;
constexpr float kPastBoss = 3.0f;
// All in pixels. The left margin holds the distance numbers, the header the title lines and the
// footer the start caption; the legend stands right of the column, after the gap.
constexpr int kLeft = 56, kHeader = 74, kFooter = 34, kLegendWidth = 300, kGap = 28;
constexpr float kBarPixels = 12;  // the thickness of a gate, stand or obstacle along the track

// What the scene puts in each pool (app/scene/game_scene.cpp builds the pools in this order).
struct KindStyle {
  const char* name;
  Vec3 colour;
};
constexpr std::array<KindStyle, 8> kGateStyles{{
    {"rate-up gate (+n)", {0.20f, 0.72f, 0.30f}},
    {"range-up gate (+n)", {0.30f, 0.55f, 0.95f}},
    {"rate-down gate (-n)", {0.90f, 0.22f, 0.22f}},
    {"range-down gate (-n)", {0.95f, 0.45f, 0.65f}},
    {"wide rate-up gate (+n)", {0.05f, 0.45f, 0.20f}},
    {"assistant gate", {0.95f, 0.75f, 0.10f}},
    {"form-up gate", {0.62f, 0.32f, 0.92f}},
    {"form-down gate", {0.50f, 0.12f, 0.38f}},
}};
constexpr KindStyle kTripleStyle{"triple-shot gate", {0.95f, 0.55f, 0.10f}};
constexpr std::array<KindStyle, 4> kItemStyles{{
    {"stand (hits to break)", {0.55f, 0.38f, 0.22f}},
    {"fuel (Lv given)", {0.15f, 0.80f, 0.85f}},
    {"coin group of 3", {1.00f, 0.82f, 0.25f}},
    {"coin group of 5", {0.82f, 0.58f, 0.02f}},
}};
constexpr std::array<KindStyle, 5> kObstacleStyles{{
    {"spike", {0.30f, 0.30f, 0.36f}},
    {"saw", {0.62f, 0.62f, 0.68f}},
    {"fan (turns R or L)", {0.45f, 0.75f, 0.98f}},
    {"enemy", {0.72f, 0.05f, 0.08f}},
    {"wall block", {0.16f, 0.12f, 0.12f}},
}};
constexpr KindStyle kSkippedStyle{"skipped code (places nothing)", {0.55f, 0.55f, 0.55f}};
constexpr KindStyle kUnknownStyle{"code of no pool", {1.0f, 0.0f, 1.0f}};
// These check only the number of pools, not their order: a pool moved in the scene would keep its
// old place here and get another kind's name and colour.
static_assert(kGateStyles.size() == std::size_t(kScenePools.gatePools), "a style for each gate pool");
static_assert(kItemStyles.size() == std::size_t(kScenePools.itemPools), "a style for each item pool");
static_assert(kObstacleStyles.size() == std::size_t(kScenePools.obstaclePools), "a style for each obstacle pool");

constexpr Vec3 kGrass{0.80f, 0.90f, 0.74f};
constexpr Vec3 kStage{0.93f, 0.85f, 0.64f};
constexpr Vec3 kBoss{0.45f, 0.10f, 0.45f};
constexpr Vec3 kInk{0.10f, 0.10f, 0.12f};
constexpr Vec3 kWhite{1, 1, 1};
constexpr Vec3 kFaint{0.45f, 0.45f, 0.45f};

// Codes are decoded with more pools than the style tables have, so a pool can lie past a table's
// end: item pool 4 gets kUnknownStyle and not a read beyond kItemStyles.
const KindStyle& StyleOf(const PropKind& k) {
  switch (k.source) {
    case PropKind::kSkipped: return kSkippedStyle;
    case PropKind::kTripleGate: return kTripleStyle;
    case PropKind::kGate: return k.pool < int(kGateStyles.size()) ? kGateStyles[std::size_t(k.pool)] : kUnknownStyle;
    case PropKind::kItem: return k.pool < int(kItemStyles.size()) ? kItemStyles[std::size_t(k.pool)] : kUnknownStyle;
    case PropKind::kObstacle:
      return k.pool < int(kObstacleStyles.size()) ? kObstacleStyles[std::size_t(k.pool)] : kUnknownStyle;
  }
  return kUnknownStyle;
}

// Every pool of every source, so that codes the scene has no pool for still decode.
constexpr ScenePools kAllPools{19, 50, 156, true};

std::array<PropKind, 256> DecodeAllCodes() {
  // The level data's own reading of the code table is asked, one prop at a time, so the map
  // cannot drift from the builder: MaxPoolNeeds counts a prop against the pool its code draws
  // from; a code it counts nowhere is the triple gate, unless the validator warns that it
  // places nothing.
  std::array<PropKind, 256> kinds{};
  LevelData one;
  one.levelList.resize(1);
  one.levelList[0].propList.resize(1);
  // The counter is an int, since a uint8_t would wrap from 255 to 0 and the loop would never end.
  // The one prop is reused and only its type changes.
  for (int code = 0; code < 256; ++code) {
    one.levelList[0].propList[0].type = static_cast<std::uint8_t>(code);
    const PoolNeeds needs = MaxPoolNeeds(one, kAllPools);
    PropKind k;
    auto find = [&](const std::vector<int>& counts, PropKind::Source source) {
      for (std::size_t i = 0; i < counts.size(); ++i)
        if (counts[i] > 0) k = {source, int(i)};
    };
    find(needs.gate, PropKind::kGate);
    find(needs.item, PropKind::kItem);
    find(needs.obstacle, PropKind::kObstacle);
    // A pool still below 0 means that none of the three lists counted the prop. The warnings start
    // empty for each code, so one code's warning cannot mark the next as skipped.
    if (k.pool < 0) {
      std::vector<std::string> warnings;
      ValidateLevelData(one, "", kAllPools, &warnings);
      k.source = warnings.empty() ? PropKind::kTripleGate : PropKind::kSkipped;
    }
    kinds[std::size_t(code)] = k;
  }
  return kinds;
}

// The gate's text as the game shows it: the sign of its kind, then its number (low 8 bits,
// signed); a 0 leaves whatever the gate showed before.
std::string GateLabel(int pool, std::uint16_t value) {
  // Only the low byte counts: 0x0105 gives 5, shown as +5 for pool 0 and as -5 for pool 2, one of
  // the two down gates.
  const int v = static_cast<std::int8_t>(value & 0xFF);
  const char sign = (pool == 2 || pool == 3) ? '-' : '+';
  return std::string(1, sign) + (v == 0 ? std::string("?") : std::to_string(v));
}

// An empty text tells DrawProp to write nothing beside the obstacle. A movement without a case
// here shows its number, so it is still seen on the map.
std::string MoveLabel(std::uint16_t value) {
  switch (value & 0xFF) {
    case kMoveNone: return "";
    case kMoveSpike:
    case kMoveSaw: return "spins";
    case kMoveSpikeMove:
    case kMoveSawMove: return "slides";
    case kMoveFanR: return "R";
    case kMoveFanL: return "L";
    default: return "move " + std::to_string(value & 0xFF);
  }
}

std::string Number(float v) {
  char buf[32];
  // %g drops trailing zeros, so 120.0 prints as 120 and 42.5 as 42.5, with at most six significant
  // digits.
  std::snprintf(buf, sizeof buf, "%g", double(v));
  return buf;
}

}  // namespace

PropKind KindOfCode(std::uint8_t code) {
  // Built at the first call and then kept, since decoding asks about all 256 codes. The table has
  // an entry for each value of a uint8_t, so the index needs no test.
  static const std::array<PropKind, 256> kinds = DecodeAllCodes();
  return kinds[code];
}

Vec3 MapColour(const PropKind& kind) { return StyleOf(kind).colour; }

// The top edge is 3 past the boss, or 2 past the farthest prop if that is higher. With distance
// 100 and goal 20 the boss is at 120 and the top at 123; a prop at 130 moves the top to 132.
MapLayout::MapLayout(const Level& level) : goalZ_(level.distance), bossZ_(level.distance + float(level.goal)) {
  float top = bossZ_ + kPastBoss;
  for (const Prop& p : level.propList) top = std::max(top, p.pos.z + 2);
  topZ_ = top;
  width_ = kLeft + int(2 * kHalfWidthShown * kPixelsPerX) + kGap + kLegendWidth;
  height_ = kHeader + int(std::ceil((topZ_ - kStartZ) * kPixelsPerZ)) + kFooter;
}

// z is turned over, as pixels count down the page: topZ_ lands on the header's lower edge and
// smaller z lies lower. The left edge of the shown width lands on kLeft.
Vec2 MapLayout::ToPixel(float x, float z) const {
  return Vec2(float(kLeft) + (x + kHalfWidthShown) * kPixelsPerX, float(kHeader) + (topZ_ - z) * kPixelsPerZ);
}

namespace {

// Props of each kind that a level holds, for the legend.
struct KindCounts {
  // Sized by the same kAllPools that DecodeAllCodes uses, because Count indexes by pool without a
  // test. Fewer pools here than there could make it write past the end.
  std::vector<int> gates = std::vector<int>(kAllPools.gatePools);
  std::vector<int> items = std::vector<int>(kAllPools.itemPools);
  std::vector<int> obstacles = std::vector<int>(kAllPools.obstaclePools);
  int triples = 0, skipped = 0;

  void Count(const PropKind& k) {
    switch (k.source) {
      case PropKind::kSkipped: ++skipped; break;
      case PropKind::kTripleGate: ++triples; break;
      case PropKind::kGate: ++gates[std::size_t(k.pool)]; break;
      case PropKind::kItem: ++items[std::size_t(k.pool)]; break;
      case PropKind::kObstacle: ++obstacles[std::size_t(k.pool)]; break;
    }
  }
};

// The columns' geometry shared by the drawing steps.
struct MapFrame {
  const MapLayout& m;
  float px, columnRight, bottom;
  Vec2 topLeft;
  explicit MapFrame(const MapLayout& layout)
      : m(layout),
        px(MapLayout::kPixelsPerX),
        columnRight(float(kLeft) + 2 * MapLayout::kHalfWidthShown * MapLayout::kPixelsPerX),
        bottom(layout.ToPixel(0, kStartZ).y),
        topLeft(layout.ToPixel(-MapLayout::kHalfWidthShown, layout.bossZ() + kPastBoss)) {}
};

// Grass has to come first, as it fills the whole column and would cover the rest. The stage then
// takes the full width above the goal, and the narrower track runs from the goal down to the lower
// edge.
void DrawGround(PlotCanvas& c, const MapFrame& f, const Level& level) {
  const MapLayout& m = f.m;
  const float px = f.px, columnRight = f.columnRight, bottom = f.bottom;
  const Vec2 topLeft = f.topLeft;
  // Ground, the boss stage, the track up to the goal, the character's side limits.
  c.FillRect(Vec2(kLeft, kHeader), Vec2(columnRight - kLeft, bottom - kHeader), kGrass);
  c.FillRect(topLeft, Vec2(columnRight - kLeft, m.ToPixel(0, m.goalZ()).y - topLeft.y), kStage);
  const Vec2 trackTop = m.ToPixel(-kTrackHalfWidth, m.goalZ());
  c.FillRect(trackTop, Vec2(2 * kTrackHalfWidth * px, bottom - trackTop.y), kMapTrackColour);
  for (float side : {-kSideLimit, kSideLimit})
    c.Line(m.ToPixel(side, kStartZ), m.ToPixel(side, m.goalZ()), kFaint, 1, true);

  // Distance along the track, every 10.
  for (int z = 0; float(z) <= m.goalZ() + float(level.goal); z += 10) {
    const Vec2 at = m.ToPixel(-MapLayout::kHalfWidthShown, float(z));
    c.Line(Vec2(at.x - 6, at.y), at, kInk);
    c.Text(Vec2(at.x - 9, at.y + 4), std::to_string(z), 11, kInk, TextAlign::kRight);
  }
  c.Text(m.ToPixel(0, kStartZ) + Vec2(0, 22), "start (z 0): the character runs up the page", 12, kInk,
         TextAlign::kCentre);
}

void DrawGoalAndBoss(PlotCanvas& c, const MapFrame& f) {
  const MapLayout& m = f.m;
  const float px = f.px;
  // The goal line and the boss.
  const Vec2 goalLeft = m.ToPixel(-kTrackHalfWidth, m.goalZ());
  // 22 squares of 0.2 make the track's width of 4.4, so the count has to follow kTrackHalfWidth.
  // The upper and lower rows swap colours, which gives the chequer, and they meet on the goal's z.
  for (int i = 0; i < 22; ++i) {
    c.FillRect(goalLeft + Vec2(float(i) * 0.2f * px, -4), Vec2(0.2f * px, 4), (i % 2) ? kWhite : kInk);
    c.FillRect(goalLeft + Vec2(float(i) * 0.2f * px, 0), Vec2(0.2f * px, 4), (i % 2) ? kInk : kWhite);
  }
  c.Text(m.ToPixel(kTrackHalfWidth, m.goalZ()) + Vec2(6, 4), "GOAL " + Number(m.goalZ()), 11, kInk);
  const Vec2 boss = m.ToPixel(0, m.bossZ());
  c.FillCircle(boss, 16, kBoss);
  c.Text(boss + Vec2(0, 4), "BOSS", 10, kWhite, TextAlign::kCentre, true);
  c.Text(m.ToPixel(1.0f, m.bossZ()) + Vec2(0, 4), "boss stage, z " + Number(m.bossZ()), 11, kInk);
}

// One prop where the game places it, in its kind's colour, with its number.
void DrawProp(PlotCanvas& c, const MapFrame& f, const Prop& p, const PropKind& k) {
  const MapLayout& m = f.m;
  const float px = f.px;
  const Vec3 colour = MapColour(k);
  const Vec2 at = m.ToPixel(p.pos.x, p.pos.z);
  switch (k.source) {
    case PropKind::kSkipped: {
      c.Line(at + Vec2(-5, -5), at + Vec2(5, 5), colour, 2);
      c.Line(at + Vec2(-5, 5), at + Vec2(5, -5), colour, 2);
      c.Text(at + Vec2(8, 4), "code " + std::to_string(p.type), 10, colour);
      break;
    }
    case PropKind::kGate:
    case PropKind::kTripleGate: {
      // Pool 4 is the wide gate. The width is to scale across the track, while the thickness is a
      // fixed number of pixels.
      const float half = (k.source == PropKind::kGate && k.pool == 4 ? kWideGateHalfWidth : kGateHalfWidth) * px;
      c.FillRect(at - Vec2(half, kBarPixels / 2), Vec2(2 * half, kBarPixels), colour);
      // Pools 0 to 4 show the prop's value, 5 to 7 a fixed word, and a pool beyond the styles its
      // own number.
      std::string label = k.source == PropKind::kTripleGate ? "TRIPLE"
                          : k.pool <= 4                     ? GateLabel(k.pool, p.value)
                          : k.pool == 5                     ? "+1 ALLY"
                          : k.pool == 6                     ? "FORM UP"
                          : k.pool == 7                     ? "FORM DOWN"
                                                            : "gate " + std::to_string(k.pool);
      c.Text(at + Vec2(0, 4), label, 10, kWhite, TextAlign::kCentre, true);
      break;
    }
    case PropKind::kItem: {
      if (k.pool == 0) {
        const float half = kStandHalfWidth * px;
        // The bar is 16 pixels thick and its number stands at the left end, so both still show
        // around an item of radius 6 drawn later at the same place.
        c.FillRect(at - Vec2(half, kBarPixels / 2 + 2), Vec2(2 * half, kBarPixels + 4), colour);
        c.Text(at + Vec2(-half + 3, 4), std::to_string(p.value), 10, kWhite, TextAlign::kLeft, true);
      } else {
        c.FillCircle(at, 6, colour);
        c.StrokeCircle(at, 6, kInk, 0.8f);
        const std::string label = k.pool == 1   ? "Lv" + std::to_string(p.value)
                                  : k.pool == 2 ? "3c"
                                  : k.pool == 3 ? "5c"
                                                : "item " + std::to_string(k.pool);
        c.Text(at + Vec2(9, 4), label, 10, kInk);
      }
      break;
    }
    case PropKind::kObstacle: {
      const float half = (k.pool < 5 ? kObstacleHalfWidth[k.pool] : 0.5f) * px;
      const std::uint8_t move = p.value & 0xFF;
      if (move == kMoveSpikeMove || move == kMoveSawMove) {
        // It yoyos between its own x and the far side of the track.
        const float reach = move == kMoveSpikeMove ? kSpikeSlideX : kSawSlideX;
        // A prop right of the middle slides to -reach, one at the middle or left of it to +reach:
        // from x 1.5 the dashed line runs over to the left side.
        const float to = p.pos.x > 0 ? -reach : reach;
        c.Line(at, m.ToPixel(to, p.pos.z), colour, 2, true);
        c.FillCircle(m.ToPixel(to, p.pos.z), 3, colour);
      }
      if (k.pool == 0) {
        // Spikes: a row of teeth.
        std::vector<Vec2> teeth{at + Vec2(-half, kBarPixels / 2)};
        // Each tooth is half/2 wide, so four fill the full width. With half 20 the feet are at
        // -20, -10, 0, 10 and 20 and the tips at -15, -5, 5 and 15. The polygon closes along the
        // base.
        for (int i = 0; i < 4; ++i) {
          teeth.push_back(at + Vec2(-half + (float(i) + 0.5f) * half / 2, -kBarPixels / 2));
          teeth.push_back(at + Vec2(-half + float(i + 1) * half / 2, kBarPixels / 2));
        }
        c.FillPolygon(teeth, colour);
      } else if (k.pool == 1) {
        // A circle takes as many pixels along the track as across it, though the scale along it is
        // much smaller; the cap of 14 keeps a wide saw from spreading far along z.
        c.FillCircle(at, std::min(half, 14.0f), colour);
      } else if (k.pool == 3) {
        const Vec2 diamond[4] = {at + Vec2(-half, 0), at + Vec2(0, -9), at + Vec2(half, 0), at + Vec2(0, 9)};
        c.FillPolygon(diamond, colour);
      } else {
        c.FillRect(at - Vec2(half, kBarPixels / 2), Vec2(2 * half, kBarPixels), colour);
      }
      const std::string label = MoveLabel(p.value);
      if (!label.empty()) c.Text(at + Vec2(half + 4, 4), label, 10, kInk);
      break;
    }
  }
}

void DrawPath(PlotCanvas& c, const MapFrame& f, const MapPath* path) {
  const MapLayout& m = f.m;
  // The path may be null, and a line needs two points; otherwise nothing is drawn. The points hold
  // x and, in their y, the distance z.
  if (path && path->points.size() >= 2) {
    std::vector<Vec2> line;
    line.reserve(path->points.size());
    for (const Vec2& p : path->points) line.push_back(m.ToPixel(p.x, p.y));
    c.Polyline(line, kMapPathColour, 3);
    c.FillCircle(line.front(), 5, kMapPathColour);
    c.StrokeCircle(line.back(), 6, kMapPathColour, 2);
  }
}

void DrawHeader(PlotCanvas& c, const Level& level, int number) {
  c.Text(Vec2(kLeft, 32), "Level " + std::to_string(number), 26, kInk, TextAlign::kLeft, true);
  c.Text(Vec2(kLeft, 56),
         "goal line at z " + Number(level.distance) + ", boss stage " + std::to_string(level.goal) + " beyond it; " +
             std::to_string(level.propList.size()) + " props",
         13, kInk);
}

// The kinds this level uses, with their counts, then the notes.
void DrawLegend(PlotCanvas& c, const MapFrame& f, const KindCounts& n, const MapPath* path) {
  const float columnRight = f.columnRight;
  const auto& gates = n.gates;
  const auto& items = n.items;
  const auto& obstacles = n.obstacles;
  const int triples = n.triples, skipped = n.skipped;
  float y = float(kHeader) + 8;
  const float lx = columnRight + kGap;
  c.Text(Vec2(lx, y), "Legend", 15, kInk, TextAlign::kLeft, true);
  y += 22;
  // y is the text's baseline, shared by all the steps here. Each entry moves it down by 20, so the
  // order of the calls is the order of the legend.
  auto entry = [&](Vec3 colour, const std::string& text) {
    c.FillRect(Vec2(lx, y - 10), Vec2(22, 12), colour);
    c.StrokeRect(Vec2(lx, y - 10), Vec2(22, 12), kInk, 0.5f);
    c.Text(Vec2(lx + 30, y), text, 12, kInk);
    y += 20;
  };
  auto counted = [&](const KindStyle& s, int n) {
    // Kinds the level does not use get no entry. This n is the count and hides the KindCounts of
    // the same name.
    if (n > 0) entry(s.colour, std::string(s.name) + "  x" + std::to_string(n));
  };
  // The loop runs over the styles and not over the counts, which are longer: 19 gate counts
  // against 8 styles.
  for (std::size_t i = 0; i < kGateStyles.size(); ++i) counted(kGateStyles[i], gates[i]);
  counted(kTripleStyle, triples);
  for (std::size_t i = 0; i < kItemStyles.size(); ++i) counted(kItemStyles[i], items[i]);
  for (std::size_t i = 0; i < kObstacleStyles.size(); ++i) counted(kObstacleStyles[i], obstacles[i]);
  counted(kSkippedStyle, skipped);
  y += 6;
  entry(kMapTrackColour, "track (4.4 wide)");
  entry(kStage, "boss stage");
  entry(kBoss, "boss");
  if (path) entry(kMapPathColour, "recorded path (dot: start, ring: end)");
  y += 8;
  for (const char* note :
       {"Numbers on props: a gate's number as shown,", "a stand's hits, a fuel's Lv, coins per group;",
        "obstacles: how they move (a dashed line:", "where a slider goes). Dashed lines along the",
        "track: how far the character can steer.", "Across the track is drawn 5 times wider", "than along it."}) {
    c.Text(Vec2(lx, y), note, 11, kFaint);
    y += 15;
  }
}

}  // namespace

// The path goes over the props so that it stays whole, and the legend comes last because it needs
// the counts gathered in the prop loop.
void DrawLevelMap(PlotCanvas& c, const Level& level, int number, const MapPath* path) {
  const MapLayout m(level);
  const MapFrame f(m);
  DrawGround(c, f, level);
  DrawGoalAndBoss(c, f);
  // Stands first, so that each held item shows on its stand.
  KindCounts counts;
  // Pass 0 draws the stands and pass 1 everything else, so each prop is drawn and counted exactly
  // once.
  for (int pass = 0; pass < 2; ++pass) {
    for (const Prop& p : level.propList) {
      const PropKind k = KindOfCode(p.type);
      const bool stand = k.source == PropKind::kItem && k.pool == 0;
      if (stand != (pass == 0)) continue;
      DrawProp(c, f, p, k);
      counts.Count(k);
    }
  }
  DrawPath(c, f, path);
  DrawHeader(c, level, number);
  DrawLegend(c, f, counts, path);
}

// Exceptions from drawing or saving pass through; the commands below catch them. The canvas is
// sized from the same level that DrawLevelMap lays out again, so the two agree.
void WriteLevelMap(const std::string& file, const Level& level, int number, const MapPath* path) {
  const MapLayout layout(level);
  PlotCanvas canvas(layout.width(), layout.height());
  DrawLevelMap(canvas, level, number, path);
  canvas.Save(file);
}

std::string RangeFileName(const std::string& file, int n) {
  const std::size_t slash = file.find_last_of('/');
  const std::size_t dot = file.find_last_of('.');
  // A dot counts only within the last part of the path, and not when it comes right after the
  // slash. With n 3, out/map.png becomes out/map-3.png, out.d/map becomes out.d/map-3 and out/.png
  // becomes out/.png-3.
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  if (!hasExtension) return file + "-" + std::to_string(n);
  return file.substr(0, dot) + "-" + std::to_string(n) + file.substr(dot);
}

namespace {
bool Report(const LevelDataResult& loaded, std::ostream& err) {
  for (const std::string& w : loaded.warnings) err << w << "\n";
  for (const std::string& p : loaded.problems) err << p << "\n";
  return loaded.ok();
}
}  // namespace

// Both `first` and `last` are drawn. Returns 0, kExitBadFile when the outputs cannot be prepared,
// or 1 for the other failures.
int RunLevelMap(int first, int last, const std::string& file, const std::string& levelFile, std::ostream& out,
                std::ostream& err) {
  LevelDataResult loaded;
  if (levelFile.empty()) {
    loaded = LoadLevelData(platform::Resources());
  } else {
    const platform::TextResource text = platform::ReadTextFile(levelFile);
    if (!text.ok()) {
      err << "blazerun: " << text.error << "\n";
      return 1;
    }
    loaded = ParseLevelData(text.text, levelFile);
  }
  if (!Report(loaded, err)) {
    err << "blazerun: no map drawn: the level data has problems (see above)\n";
    return 1;
  }
  const int count = static_cast<int>(loaded.data.levelList.size());
  // One level out of range refuses the whole run before anything is written. With no levels the
  // message's count - 1 is -1, which an int can hold where a size_t would wrap.
  if (first < 0 || last >= count || first > last) {
    err << "blazerun: --level-map: the level data has levels 0 to " << count - 1 << "; "
        << (first == last ? "level " + std::to_string(first)
                          : "levels " + std::to_string(first) + "-" + std::to_string(last))
        << " is not among them\n";
    return 1;
  }
  // The names are prepared together before the first map is drawn, so an output that cannot be
  // used stops the run at once and not halfway. The drawing loop has to build the same names.
  std::vector<std::string> names;
  for (int n = first; n <= last; ++n) names.push_back(first == last ? file : RangeFileName(file, n));
  if (!PrepareOutputs(names, err)) return kExitBadFile;
  for (int n = first; n <= last; ++n) {
    const std::string name = first == last ? file : RangeFileName(file, n);
    try {
      WriteLevelMap(name, loaded.data.levelList[std::size_t(n)], n);
    } catch (const std::exception& e) {
      err << "blazerun: " << e.what() << "\n";
      return 1;
    }
    out << "level " << n << ": " << name << "\n";
  }
  return 0;
}

int RunCheckLevelsWithMaps(const std::string& file, const std::string& folder, std::ostream& out, std::ostream& err) {
  const int code = RunCheckLevels(file, out, err);
  if (code != 0) {
    err << "blazerun: no maps drawn: " << file << " has problems\n";
    return code;
  }
  // The check has read the file already; this second reading is only for the drawing.
  const platform::TextResource text = platform::ReadTextFile(file);
  const LevelDataResult loaded = ParseLevelData(text.text, file);
  if (!text.ok() || !loaded.ok()) {
    err << "blazerun: " << file << " changed while it was checked; no maps drawn\n";
    return 1;
  }
  try {
    platform::PrepareOutputFolder(folder);
    const std::size_t count = loaded.data.levelList.size();
    // Numbers start at 0, so 100 levels end at 99 and fit two digits, while 101 need three. The
    // zeros in front keep the files in level order when sorted by name, up to 1000 levels.
    const int digits = count > 100 ? 3 : 2;
    for (std::size_t n = 0; n < count; ++n) {
      char name[32];
      // The * takes `digits` as the width, so it comes before n. Even an n of 20 digits fits: with
      // the fixed text and the final zero it needs 31 of the 32 bytes.
      std::snprintf(name, sizeof name, "level-%0*zu.png", digits, n);
      WriteLevelMap(folder + "/" + name, loaded.data.levelList[n], static_cast<int>(n));
    }
    out << folder << ": " << count << " level maps\n";
  } catch (const std::exception& e) {
    err << "blazerun: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

int RunReplayLevelMap(const Options& options, std::ostream& out, std::ostream& err) {
  Replay replay;
  if (!LoadReplay(options.replay, replay, err)) return kExitBadFile;
  const LevelDataResult levels = LoadLevelData(platform::Resources());
  if (!levels.ok() || options.mapFirst >= int(levels.data.levelList.size())) {
    err << "blazerun: level " << options.mapFirst << " is not in the game's level data\n";
    return 1;
  }
  const Level& level = levels.data.levelList[options.mapFirst];
  // Two outcomes are kept apart: no value means the path could not be made and ends with
  // kExitBadFile, while an empty path means the replay has no frame in this level and returns 1.
  const std::optional<MapPath> path = RecordedPath(options, replay, options.mapFirst, MapLayout(level).goalZ(), err);
  if (!path) return kExitBadFile;
  if (path->points.empty()) {
    err << "blazerun: " << options.replay << " does not play level " << options.mapFirst << "\n";
    return 1;
  }
  try {
    WriteLevelMap(options.mapFile, level, options.mapFirst, &*path);
  } catch (const std::exception& e) {
    err << "blazerun: " << e.what() << "\n";
    return 1;
  }
  out << "blazerun: wrote " << options.mapFile << " with the path of " << options.replay << " (" << path->points.size()
      << " frames)\n";
  return 0;
}

}  // namespace app
