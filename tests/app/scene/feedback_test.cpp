// The feedback effects in the whole game scene, headless: what each shows at its moment, that
// each goes away again, and that none of it changes how the game plays.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/modes/autoplay_bot.h"
#include "app/modes/replay.h"
#include "app/scene/feedback_display.h"
#include "combat/boss_manager.h"
#include "core/scene_contract.h"
#include "flow/game_manager.h"
#include "flow/player_setting.h"
#include "level/enemy_manager.h"
#include "level/obstacle_manager.h"
#include "level/stand_manager.h"
#include "platform/camera.h"
#include "platform/effects.h"
#include "platform/mesh.h"
#include "platform/pool.h"
#include "platform/ui.h"
#include "player/player_controller.h"
#include "support/feedback_looks.h"
#include "support/game_fixture.h"
#include "support/level_json.h"

namespace {

using app::FeedbackDisplay;
using platform::Vec2;
using platform::Vec3;

using level_json::Prop;

std::string Level(const std::vector<std::string>& props) { return level_json::Level(60, 30, props); }

class FeedbackTest : public GameTest {
 protected:
  FeedbackDisplay& display() {
    auto all = world().scene().FindComponents<FeedbackDisplay>();
    EXPECT_EQ(all.size(), 1u);
    return *all.front();
  }
  FeedbackLooks fx() { return FeedbackLooks(display(), *gs().completePanel); }

  Vec2 Centre(const platform::GameObject& o) {
    const auto r = world().ui().ScreenRectOf(*o.GetComponent<platform::UiRect>());
    return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
  }

  // Accepts the terms and starts the run from the title; the character then runs straight on
  // while `hold` frames of a still, held pointer last.
  void StartRunning(int hold) {
    const Vec2 accept = Centre(gs().acceptTerms->gameObject());
    script().AppendFrame(true, accept);
    script().AppendFrame(false, accept);
    world().Run(2);
    const Vec2 at{540, 400};
    script().AppendFrame(true, at);
    script().AppendFrame(false, at);
    world().Run(2);
    ASSERT_FALSE(gs().title->isActiveAndEnabled());
    for (int i = 0; i < hold; ++i) script().AppendFrame(true, at);
    script().AppendFrame(false, at);
  }

  // A new game from nothing saved, for a test that plays more than one.
  void Restart(const std::string& levelJson, const std::function<void()>& beforeLoad = {}) {
    world_.reset();
    scene_.reset();
    for (const auto& entry : std::filesystem::directory_iterator(saves_.path())) std::filesystem::remove_all(entry);
    script_ = platform::ScriptedInput();
    Start(levelJson, 7, beforeLoad);
  }

  bool RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      world().Step();
    }
    return done();
  }
};

// Straight through fuel (+5 levels), a range gate (+2) and a spike (a knock-back from level 6
// to 1): each change shows its number in its colour by the character, and the spike shakes the
// camera, which then comes back to rest exactly.
TEST_F(FeedbackTest, EachChangeOfPowerPopsUpItsNumberAndAKnockBackShakesTheCamera) {
  Start(Level({Prop(51, 0, 5, 5), Prop(31, 0, 10, 2), Prop(100, 0, 15, int(kMoveSpike))}));
  StartRunning(60 * 8);
  const FeedbackLooks f = fx();
  const FeedbackDisplay::Palette colors = display().palette;
  struct Seen {
    std::string text;
    Vec3 color;
  };
  std::vector<Seen> seen;
  std::vector<bool> shownBefore(FeedbackDisplay::kPopUps, false);
  bool shook = false, knockedBack = false;
  Vec3 restAfterShake(0);
  const platform::Transform& camera = world().scene().mainCamera()->transform();
  for (int frame = 0; frame < 60 * 8; ++frame) {
    world().Step();
    for (int i = 0; i < FeedbackDisplay::kPopUps; ++i) {
      const FeedbackLooks::PopUp v = f.popUp(i);
      if (v.shown && !shownBefore[std::size_t(i)]) seen.push_back({v.text, v.color});
      shownBefore[std::size_t(i)] = v.shown;
    }
    knockedBack = knockedBack || gs().player->isKnockedBack;
    // The run's camera stays at rest: only the shake moves it.
    if (knockedBack && camera.position() != kCameraRestPosition) shook = true;
  }
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].text, "+5");
  EXPECT_EQ(seen[0].color, colors.good);
  EXPECT_EQ(seen[1].text, "+2 RANGE");
  EXPECT_EQ(seen[1].color, colors.range);
  EXPECT_EQ(seen[2].text, "-5");
  EXPECT_EQ(seen[2].color, colors.bad);
  EXPECT_EQ(gs().player->powerLevel, 1);
  EXPECT_TRUE(knockedBack);
  EXPECT_TRUE(shook) << "the knock-back did not move the camera";
  EXPECT_EQ(camera.position(), kCameraRestPosition) << "the shake did not settle back";
  for (int i = 0; i < FeedbackDisplay::kPopUps; ++i) EXPECT_FALSE(f.popUp(i).shown) << "a number stayed up";
}

// A rate-up gate and a rate-down gate a moment apart: the second change adds to the first's
// pop-up instead of stacking a second one over it, and a number that comes to nothing goes.
TEST_F(FeedbackTest, OppositeChangesOfOneKindMergeIntoOnePopUp) {
  Start(Level({Prop(30, 0, 5, 5), Prop(32, 0, 6, 5)}));
  StartRunning(60 * 4);
  const FeedbackLooks f = fx();
  bool sawUp = false;
  int mostRate = 0;
  for (int frame = 0; frame < 60 * 4; ++frame) {
    world().Step();
    int rate = 0;
    for (int i = 0; i < FeedbackDisplay::kPopUps; ++i) {
      const FeedbackLooks::PopUp v = f.popUp(i);
      if (!v.shown || v.text.find("RATE") == std::string::npos) continue;
      ++rate;
      sawUp = sawUp || v.text == "+5 RATE";
    }
    mostRate = std::max(mostRate, rate);
  }
  EXPECT_TRUE(sawUp) << "the first gate showed no \"+5 RATE\"";
  EXPECT_EQ(mostRate, 1) << "two RATE pop-ups were up at once";
}

// A group of three coins: three coins fly from the character to the counter's icon, each
// nearer at every frame, all land there, and the icon bumps and comes back to its size.
TEST_F(FeedbackTest, PickedUpCoinsFlyToTheCounterAndLandThere) {
  Start(Level({Prop(52, 0, 5, 0)}));
  StartRunning(60 * 3);
  const FeedbackLooks f = fx();
  const std::int32_t coinsBefore = gs().playerSetting->coin;
  ASSERT_TRUE(RunUntil([&] { return !f.coinsInFlight().empty(); }, 60 * 4));
  EXPECT_EQ(gs().playerSetting->coin, coinsBefore + 30);
  // The coins set off a moment apart.
  EXPECT_TRUE(RunUntil([&] { return f.coinsInFlight().size() == 3; }, 10));
  // On the screen, in pixels: each coin nearer the icon at every frame.
  const platform::GameObject& iconObject = *world().scene().Find("Coin Icon");
  const Vec2 target = Centre(iconObject);
  std::vector<float> last(FeedbackDisplay::kFlyingCoins, 1e9f);
  std::vector<bool> flew(FeedbackDisplay::kFlyingCoins, false);
  bool bumped = false;
  const platform::Transform& icon = iconObject.transform();
  for (int frame = 0; frame < 60 && !f.coinsInFlight().empty(); ++frame) {
    world().Step();
    for (int i = 0; i < FeedbackDisplay::kFlyingCoins; ++i) {
      const platform::GameObject* coin = world().scene().Find("Flying Coin " + std::to_string(i));
      if (!coin->activeSelf()) continue;
      const float d = glm::distance(Centre(*coin), target);
      EXPECT_LT(d, last[std::size_t(i)]) << "coin " << i << " turned away at frame " << frame;
      last[std::size_t(i)] = d;
      flew[std::size_t(i)] = true;
    }
    bumped = bumped || icon.localScale().x > 1.05f;
  }
  EXPECT_TRUE(f.coinsInFlight().empty()) << "a coin never landed";
  EXPECT_EQ(std::count(flew.begin(), flew.end(), true), 3);
  for (int i = 0; i < 3; ++i) EXPECT_LT(last[std::size_t(i)], 80.0f) << "coin " << i << " ended far from the counter";
  EXPECT_TRUE(bumped);
  world().Run(20);
  EXPECT_EQ(icon.localScale(), Vec3(1));
}

// Fireballs hit a stand, an enemy and a wall: each prop flashes white, then has exactly its own
// colours again once the shooting stops.
TEST_F(FeedbackTest, AFireballHitFlashesThePropWhiteAndItsColoursComeBack) {
  struct Case {
    const char* name;
    std::vector<std::string> props;
    std::function<platform::GameObject*(platform::Scene&)> find;
  };
  auto first = [](auto components) -> platform::GameObject* {
    for (auto* c : components)
      if (c->gameObject().activeInHierarchy()) return &c->gameObject();
    return nullptr;
  };
  const Case cases[] = {
      {"stand",
       {Prop(52, 0, 9, 0), Prop(50, 0, 9, 60)},
       [&](platform::Scene& s) { return first(s.FindComponents<StandManager>()); }},
      {"enemy", {Prop(103, 0, 9, 0)}, [&](platform::Scene& s) { return first(s.FindComponents<EnemyManager>()); }},
      {"wall", {Prop(104, 0, 9, 0)}, [&](platform::Scene& s) { return first(s.FindComponents<ObstacleManager>()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart(Level(c.props));
    StartRunning(60 * 3);
    platform::GameObject* prop = c.find(world().scene());
    ASSERT_NE(prop, nullptr);
    std::vector<platform::MeshRenderer*> meshes;
    std::function<void(platform::Transform&)> collect = [&](platform::Transform& t) {
      if (auto* m = t.gameObject().GetComponent<platform::MeshRenderer>()) meshes.push_back(m);
      for (std::size_t i = 0; i < t.childCount(); ++i) collect(*t.GetChild(i));
    };
    collect(prop->transform());
    ASSERT_FALSE(meshes.empty());
    std::vector<Vec3> base;
    for (auto* m : meshes) base.push_back(m->color);
    auto whiter = [&] {
      for (std::size_t i = 0; i < meshes.size(); ++i)
        if (glm::dot(meshes[i]->color - base[i], Vec3(1)) > 0.3f) return true;
      return false;
    };
    ASSERT_TRUE(RunUntil(whiter, 60 * 3)) << "no flash on a hit";
    // Let go: no more fireballs, so the flash ends.
    script_ = platform::ScriptedInput();
    world().Run(30);
    for (std::size_t i = 0; i < meshes.size(); ++i) EXPECT_EQ(meshes[i]->color, base[i]) << "part " << i;
  }
}

// The bot beats the second level's boss: a large explosion, slowed down for a beat, and a heavy
// shake; then the win panel throws confetti and counts the level's coins up to what it earned.
TEST_F(FeedbackTest, TheBossGoesDownInASlowedExplosionAndTheWinPanelCountsTheCoins) {
  Start();
  app::AutoplayBot bot(world(), gs(), app::BotOptions{});
  world().input().SetSource(&bot);
  const FeedbackLooks f = fx();
  // The second level, so that the counter starts from the coins of the first.
  std::int32_t coinsAtStart = 0;
  bool secondRun = false;
  // Where the camera stands before the last hit: the boss fight's glide has long ended by then,
  // so only the shake moves it.
  const platform::Transform& camera = world().scene().mainCamera()->transform();
  Vec3 calm(0);
  ASSERT_TRUE(RunUntil(
      [&] {
        if (!gs().boss->defeated) calm = camera.position();
        if (gs().playerSetting->levelNum == 1 && gs().title->isActiveAndEnabled()) {
          secondRun = true;
          coinsAtStart = gs().playerSetting->coin;
        }
        return secondRun && gs().boss->defeated;
      },
      60 * 400));
  ASSERT_GT(coinsAtStart, 0);
  // In the frame of the last hit: the blast at the boss's body, and the boss in pieces where it
  // stood, which then fall to the ground under it.
  const Vec3 stood = gs().boss->transform().position();
  const Vec3 body = stood + Vec3(0, 3.9f, 0);
  for (const platform::ParticleEffect* e : f.bossExplosion()) {
    EXPECT_TRUE(e->IsPlaying());
    EXPECT_LT(glm::length(e->transform().position() - body), 0.5f) << "the blast is not at the boss's body";
  }
  EXPECT_GT(f.bossExplosion()[0]->particleCount(), 100);
  const std::vector<Vec3> pieces = f.debris();
  ASSERT_GT(pieces.size(), 10u) << "the boss did not break apart";
  for (std::size_t i = 0; i < pieces.size(); ++i)
    EXPECT_LT(glm::length(pieces[i] - body), 5.0f) << "piece " << i << " is not where the boss stood";
  bot.continueAfterResult = false;
  world().Step();
  world().Run(int(60 * 0.12f) + 1);  // the blast's first moment runs at full speed
  // The beat slows the boss's own explosion with the feedback's.
  EXPECT_LT(gs().boss->explosionDeath->simulationSpeed, 0.5f);
  for (const platform::ParticleEffect* e : f.bossExplosion())
    EXPECT_EQ(e->simulationSpeed, gs().boss->explosionDeath->simulationSpeed);
  EXPECT_NE(camera.position(), calm) << "no shake";
  world().Run(int(60 * 2 * FeedbackDisplay::kSlowBeat) + 2);
  EXPECT_EQ(gs().boss->explosionDeath->simulationSpeed, 1.0f);
  for (const platform::ParticleEffect* e : f.bossExplosion()) EXPECT_EQ(e->simulationSpeed, 1.0f);

  ASSERT_TRUE(RunUntil([&] { return gs().completePanel->activeSelf(); }, 60 * 5));
  EXPECT_EQ(camera.position(), calm) << "the shake did not settle back";
  const int earned = gs().playerSetting->coin - coinsAtStart;
  ASSERT_GT(earned, 0) << "the bot picked up no coins: the count shows nothing";
  world().Step();
  EXPECT_EQ(f.confettiShown(), FeedbackDisplay::kConfetti);
  std::vector<int> shown;
  for (int frame = 0; frame < 90; ++frame) {
    const int n = std::stoi(f.earnedText().text().substr(1));
    if (shown.empty() || shown.back() != n) shown.push_back(n);
    world().Step();
  }
  // By now the pieces lie on the ground about where the boss stood.
  const std::vector<Vec3> fallen = f.debris();
  ASSERT_GT(fallen.size(), 10u);
  for (std::size_t i = 0; i < fallen.size(); ++i) {
    const Vec3 p = fallen[i];
    EXPECT_LT(p.y, 1.6f) << "piece " << i << " has not come down";
    EXPECT_LT(glm::length(Vec3(p.x - stood.x, 0, p.z - stood.z)), 8.0f) << "piece " << i << " fell far from the boss";
  }
  EXPECT_GT(shown.size(), 3u) << "the coins were not counted up";
  EXPECT_EQ(shown.back(), earned);
  EXPECT_EQ(f.earnedText().text()[0], '+');
  world().Run(int(60 * FeedbackDisplay::kConfettiTime));
  EXPECT_EQ(f.confettiShown(), 0);
}

// Two runs of the same seed and input, one without the feedback and the display: the same state
// digest at every step, over two whole levels with the boss.
TEST_F(FeedbackTest, TheGamePlaysTheSameWithAndWithoutTheFeedbackAndTheDisplay) {
  // Without the looks: no feedback, and no display (the HUD, the boss fight's framing and marks).
  auto digests = [&](bool looks) {
    Restart("", [&] {
      if (looks) return;
      world().scene().Find("Feedback")->SetActive(false);
      world().scene().Find("Display")->SetActive(false);
      gs().gameManager->propHitListener = nullptr;
    });
    app::AutoplayBot bot(world(), gs(), app::BotOptions{});
    world().input().SetSource(&bot);
    std::vector<std::uint64_t> out;
    for (int frame = 0; frame < 60 * 150 && gs().playerSetting->levelNum < 2; ++frame) {
      world().Step();
      if (frame % 10 == 0) out.push_back(app::StateDigest(gs()));
    }
    EXPECT_EQ(gs().playerSetting->levelNum, 2);
    world().input().SetSource(&script_);
    return out;
  };
  const std::vector<std::uint64_t> with = digests(true);
  const std::vector<std::uint64_t> without = digests(false);
  ASSERT_EQ(with.size(), without.size());
  for (std::size_t i = 0; i < with.size(); ++i) ASSERT_EQ(with[i], without[i]) << "frames differ from " << i * 10;
}

}  // namespace
