// Level maps: the decoding of prop codes, each prop drawn where the builder places it (probed on
// the written PNG), the recorded path, the range and folder commands and their refusals.
#include "app/reports/level_map.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

using ::testing::HasSubstr;

TEST(LevelMap, DecodesEveryCodeAsTheBuilderDoes) {
  struct Case {
    int code;
    app::PropKind::Source source;
    int pool;
  };
  const Case cases[] = {
      {0, app::PropKind::kSkipped, -1},   {29, app::PropKind::kSkipped, -1},    {30, app::PropKind::kGate, 0},
      {34, app::PropKind::kGate, 4},      {35, app::PropKind::kTripleGate, -1}, {36, app::PropKind::kGate, 5},
      {38, app::PropKind::kGate, 7},      {49, app::PropKind::kGate, 18},       {50, app::PropKind::kItem, 0},
      {53, app::PropKind::kItem, 3},      {99, app::PropKind::kItem, 49},       {100, app::PropKind::kObstacle, 0},
      {104, app::PropKind::kObstacle, 4}, {255, app::PropKind::kObstacle, 155},
  };
  for (const Case& c : cases) {
    const app::PropKind k = app::KindOfCode(static_cast<std::uint8_t>(c.code));
    EXPECT_EQ(k.source, c.source) << "code " << c.code;
    EXPECT_EQ(k.pool, c.pool) << "code " << c.code;
  }
}

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  platform::Vec3 At(platform::Vec2 p) const {
    const int x = int(std::lround(p.x)), y = int(std::lround(p.y));
    const unsigned char* px = &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
    return platform::Vec3(px[0], px[1], px[2]) / 255.0f;
  }
};

Image ReadPng(const std::filesystem::path& file) {
  Image image;
  int channels = 0;
  unsigned char* data = stbi_load(file.string().c_str(), &image.width, &image.height, &channels, 3);
  if (data) {
    image.rgb.assign(data, data + std::size_t(image.width) * std::size_t(image.height) * 3);
    stbi_image_free(data);
  }
  return image;
}

// Within a little of the colour (the PNG rounds to 8 bits).
::testing::AssertionResult Near(platform::Vec3 got, platform::Vec3 want) {
  const platform::Vec3 d = glm::abs(got - want);
  if (d.x < 0.02f && d.y < 0.02f && d.z < 0.02f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << got.x << ", " << got.y << ", " << got.z << ") is not (" << want.x
                                       << ", " << want.y << ", " << want.z << ")";
}

Prop P(int type, float x, float z, int value = 0, float y = 0) {
  return Prop{static_cast<std::uint8_t>(type), platform::Vec3(x, y, z), static_cast<std::uint16_t>(value)};
}

TEST(LevelMap, DrawsEachPropByKindWhereTheBuilderPlacesIt) {
  Level level;
  level.distance = 30;
  level.goal = 12;
  // Props on both sides of the track and along it, so that a flipped or swapped axis shows.
  level.propList = {P(30, 0.9f, 5, 5),   P(32, -0.9f, 5, 5),        P(51, -1.0f, 9, 4),
                    P(101, 1.2f, 13, 3), P(103, -1.2f, 17),         P(52, 0.6f, 21),
                    P(104, 0.0f, 25),    P(51, 0.0f, 28, 10, 0.6f), P(50, 0.0f, 28, 3)};
  TempFolder dir;
  const auto file = dir.path() / "map.png";
  app::WriteLevelMap(file.string(), level, 7);
  const Image image = ReadPng(file);
  const app::MapLayout layout(level);
  ASSERT_EQ(image.width, layout.width());
  ASSERT_EQ(image.height, layout.height());

  // Gates are probed off their centred label; the held fuel shows on its stand, whose left
  // right end (off its hit count) shows the stand.
  struct Probe {
    float x, z, dxPixels;
    int code;
  };
  const Probe probes[] = {{0.9f, 5, -40, 30}, {-0.9f, 5, 40, 32},  {-1.0f, 9, 0, 51},
                          {1.2f, 13, 0, 101}, {-1.2f, 17, 0, 103}, {0.6f, 21, 0, 52},
                          {0.0f, 25, 0, 104}, {0.0f, 28, 0, 51},   {0.0f, 28, 25, 50}};
  for (const Probe& p : probes) {
    const platform::Vec2 at = layout.ToPixel(p.x, p.z) + platform::Vec2(p.dxPixels, 0);
    EXPECT_TRUE(Near(image.At(at), app::MapColour(app::KindOfCode(std::uint8_t(p.code)))))
        << "code " << p.code << " at x " << p.x << ", z " << p.z;
  }
  // Where nothing stands, the bare track; the mirror places of the one-sided props are bare.
  for (const platform::Vec2& bare : {platform::Vec2(-1.2f, 13), platform::Vec2(1.2f, 17), platform::Vec2(1.0f, 9)})
    EXPECT_TRUE(Near(image.At(layout.ToPixel(bare.x, bare.y)), app::kMapTrackColour)) << bare.x << ", " << bare.y;
  // The track ends at the goal line; beyond it lies the boss stage.
  EXPECT_FALSE(Near(image.At(layout.ToPixel(-1.5f, level.distance + 3)), app::kMapTrackColour));
  EXPECT_EQ(layout.goalZ(), 30.0f);
  EXPECT_EQ(layout.bossZ(), 42.0f);
}

TEST(LevelMap, MarksARecordedPathOverTheTrack) {
  Level level;
  level.distance = 20;
  level.goal = 10;
  level.propList = {P(51, 0, 9, 4)};
  app::MapPath path;
  for (int z = 0; z <= 20; ++z) path.points.push_back(platform::Vec2(-1.5f + 0.1f * float(z), float(z)));
  TempFolder dir;
  const auto with = dir.path() / "with.png";
  const auto without = dir.path() / "without.png";
  app::WriteLevelMap(with.string(), level, 0, &path);
  app::WriteLevelMap(without.string(), level, 0);
  const app::MapLayout layout(level);
  const platform::Vec2 onPath = layout.ToPixel(-1.5f + 0.1f * 10, 10);
  EXPECT_TRUE(Near(ReadPng(with).At(onPath), app::kMapPathColour));
  EXPECT_TRUE(Near(ReadPng(without).At(onPath), app::kMapTrackColour));
}

TEST(LevelMap, NamesTheFilesOfARange) {
  EXPECT_EQ(app::RangeFileName("maps/level.png", 7), "maps/level-7.png");
  EXPECT_EQ(app::RangeFileName("maps/level.svg", 12), "maps/level-12.svg");
  EXPECT_EQ(app::RangeFileName("maps.d/level", 3), "maps.d/level-3");
}

// 30 levels (the validator's minimum), each one fuel pickup; level 2 also has a gate.
std::string LevelFile(const std::string& extraProp = "") {
  std::string s = "{\"levelList\": [\n";
  for (int i = 0; i < 30; ++i) {
    s += "{\"distance\": 20, \"goal\": 10, \"propList\": [{\"type\": 51, \"pos\": [0, 0, 9], \"value\": 3}";
    if (i == 2) s += ", {\"type\": 30, \"pos\": [0.9, 0, 12], \"value\": 5}" + extraProp;
    s += i + 1 < 30 ? "]},\n" : "]}\n";
  }
  return s + "]}\n";
}

TEST(LevelMap, DrawsARangeFromALevelFileAndRefusesLevelsItLacks) {
  TempFolder dir;
  const auto levels = dir.path() / "levels.json";
  TempFolder::Write(levels, LevelFile());
  std::ostringstream out, err;
  ASSERT_EQ(app::RunLevelMap(1, 3, (dir.path() / "m.png").string(), levels.string(), out, err), 0) << err.str();
  for (int n : {1, 2, 3}) EXPECT_TRUE(std::filesystem::exists(dir.path() / ("m-" + std::to_string(n) + ".png"))) << n;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "m-4.png"));

  std::ostringstream out2, err2;
  EXPECT_EQ(app::RunLevelMap(30, 30, (dir.path() / "x.png").string(), levels.string(), out2, err2), 1);
  EXPECT_THAT(err2.str(), HasSubstr("levels 0 to 29"));
  // A missing folder is made; a file where a folder should be cannot hold one, and is named.
  std::ostringstream out3, err3;
  EXPECT_EQ(app::RunLevelMap(0, 0, (dir.path() / "new-folder" / "x.png").string(), levels.string(), out3, err3), 0)
      << err3.str();
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "new-folder" / "x.png"));
  std::ostringstream out4, err4;
  EXPECT_EQ(app::RunLevelMap(0, 0, (dir.path() / "levels.json" / "x.png").string(), levels.string(), out4, err4), 1);
  EXPECT_THAT(err4.str(), HasSubstr("levels.json/x.png"));
}

TEST(LevelMap, CheckLevelsWritesEveryMapOnlyWhenTheFileIsSound) {
  TempFolder dir;
  const auto good = dir.path() / "good.json";
  TempFolder::Write(good, LevelFile());
  std::ostringstream out, err;
  ASSERT_EQ(app::RunCheckLevelsWithMaps(good.string(), (dir.path() / "maps").string(), out, err), 0) << err.str();
  int maps = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path() / "maps")) maps += e.path().extension() == ".png";
  EXPECT_EQ(maps, 30);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "maps" / "level-02.png"));

  // A code of no pool: the check names it, and no map is drawn.
  const auto bad = dir.path() / "bad.json";
  TempFolder::Write(bad, LevelFile(", {\"type\": 45, \"pos\": [0, 0, 14], \"value\": 0}"));
  std::ostringstream out2, err2;
  EXPECT_EQ(app::RunCheckLevelsWithMaps(bad.string(), (dir.path() / "bad-maps").string(), out2, err2), 1);
  EXPECT_THAT(err2.str(), HasSubstr("level 2"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "bad-maps"));
}

}  // namespace
