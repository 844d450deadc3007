// The game's screen controls, headless: the settings button and its panel over the title and the
// run, the sound control's look, the animated hints, and where every control lies at the screen
// shapes the game meets.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/modes/autoplay_bot.h"
#include "build_config.h"
#include "flow/player_setting.h"
#include "platform/renderer.h"
#include "platform/ui.h"
#include "player/player_controller.h"
#include "support/game_fixture.h"
#include "support/host_record.h"

namespace {

using platform::Vec2;
using platform::Vec3;

class ScreenUiTest : public GameTest {
 protected:
  platform::GameObject& Named(const char* name) {
    platform::GameObject* o = world().scene().Find(name);
    EXPECT_TRUE(o) << name;
    return *o;
  }
  platform::Ui::ScreenRect RectOf(const platform::GameObject& o) {
    return world().ui().ScreenRectOf(*o.GetComponent<platform::UiRect>());
  }
  Vec2 Centre(const platform::GameObject& o) {
    const auto r = RectOf(o);
    return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
  }
  // Down at `at` for `frames` frames, moving `drag` pixels to the right on the way, then up.
  void Hold(Vec2 at, int frames = 1, float drag = 0) {
    for (int i = 0; i < frames; ++i) script().AppendFrame(true, at + Vec2(drag * float(i) / float(frames), 0));
    script().AppendFrame(false, at + Vec2(drag, 0));
    world().Run(frames + 1);
  }
  // Accepts the terms; the title waits.
  void ToTitle() {
    Start();
    world().Step();
    Hold(Centre(gs().acceptTerms->gameObject()));
    ASSERT_FALSE(gs().acceptTerms);
  }
  bool PanelOpen() { return Named("Settings Panel").activeInHierarchy(); }
};

// The settings button opens the panel over the run and closes it again, from the button or from
// a tap beside the panel; no press on the button, the backdrop or the panel's controls runs or
// steers the character, while the same hold with the panel shut does.
TEST_F(ScreenUiTest, TheSettingsPanelOpensAndClosesOverTheRunAndItsTapsNeverSteer) {
  ToTitle();
  const Vec2 gear = Centre(Named("Settings"));
  const Vec2 beside{540, 500};  // low on the screen, beside the panel
  EXPECT_FALSE(PanelOpen());
  // On the title the button serves too, and a tap beside the open panel does not start the run.
  Hold(gear);
  EXPECT_TRUE(PanelOpen());
  Hold(beside);
  EXPECT_FALSE(PanelOpen());
  EXPECT_TRUE(gs().title->isActiveAndEnabled()) << "a tap that closed the panel started the run";

  Hold(beside);  // the run starts
  ASSERT_TRUE(gs().player->isControl);
  PlayerController& player = *gs().player;
  const Vec3 at = player.transform().position();
  const float track = gs().stage->position().z;
  Hold(gear, 30, 40);
  EXPECT_TRUE(PanelOpen());
  Hold(beside, 30, 200);
  EXPECT_FALSE(PanelOpen());
  Hold(gear, 5);
  Hold(Centre(Named("Privacy")), 20, 30);
  Hold(Centre(Named("Terms Link")), 20, 30);
  EXPECT_TRUE(PanelOpen()) << "a control of the panel closed it";
  Hold(gear, 5);
  EXPECT_FALSE(PanelOpen());
  EXPECT_EQ(player.transform().position(), at) << "a press on the settings steered the character";
  EXPECT_EQ(gs().stage->position().z, track) << "a press on the settings ran the character";
  EXPECT_EQ(HostRecord(world()).openedLinks,
            (std::vector<std::string>{platform::build_config::kPrivacyUrl, platform::build_config::kTermsUrl}));
  Hold(beside, 30, 200);
  EXPECT_NE(player.transform().position().x, at.x) << "with the panel shut the hold does not steer";
  EXPECT_NE(gs().stage->position().z, track);
}

// The sound control says whether sound is on, by its words and its colour, and each press
// turns both over.
TEST_F(ScreenUiTest, TheSoundControlShowsWhetherSoundIsOn) {
  ToTitle();
  Hold(Centre(Named("Settings")));
  platform::GameObject& mute = Named("Mute");
  const platform::Text& label = *mute.GetComponentInChildren<platform::Text>();
  const platform::UiImage& plate = *mute.GetComponent<platform::UiImage>();
  ASSERT_FALSE(gs().playerSetting->isMute);
  EXPECT_EQ(label.text(), "SOUND ON");
  const Vec3 on = plate.color;
  Hold(Centre(mute));
  EXPECT_TRUE(gs().playerSetting->isMute);
  EXPECT_EQ(label.text(), "SOUND OFF");
  EXPECT_GT(glm::distance(plate.color, on), 0.3f) << "the plate looks the same with sound off";
  Hold(Centre(mute));
  EXPECT_FALSE(gs().playerSetting->isMute);
  EXPECT_EQ(label.text(), "SOUND ON");
  EXPECT_EQ(plate.color, on);
  EXPECT_TRUE(PanelOpen());
}

// The title's hold hint moves: the finger swings from side to side and presses, the line of
// text pulses; in the boss phase the tap prompt pulses too.
TEST_F(ScreenUiTest, TheHoldHintAndTheTapPromptAnimate) {
  ToTitle();
  platform::UiRect& finger = *Named("Finger").GetComponent<platform::UiRect>();
  platform::Transform& hint = Named("Hint Text").transform();
  float xs[2] = {1e9f, -1e9f}, fingerScale[2] = {1e9f, -1e9f}, hintScale[2] = {1e9f, -1e9f};
  auto spread = [](float(&range)[2], float v) {
    range[0] = std::min(range[0], v);
    range[1] = std::max(range[1], v);
  };
  for (int f = 0; f < 150; ++f) {
    world().Step();
    spread(xs, finger.anchoredPosition.x);
    spread(fingerScale, finger.transform().localScale().x);
    spread(hintScale, hint.localScale().x);
  }
  EXPECT_GT(xs[1] - xs[0], 200.0f) << "the finger does not swing";
  EXPECT_GT(fingerScale[1] - fingerScale[0], 0.08f) << "the finger does not press";
  EXPECT_GT(hintScale[1] - hintScale[0], 0.06f) << "the hint's text does not pulse";
  EXPECT_LT(hintScale[1], 1.1f);

  app::AutoplayBot bot(world(), gs(), app::BotOptions{});
  bot.continueAfterResult = false;
  world().input().SetSource(&bot);
  platform::GameObject& prompt = Named("Tap Shoot");
  int frames = 0;
  while (frames++ < 5000 && !prompt.activeInHierarchy()) world().Step();
  ASSERT_TRUE(prompt.activeInHierarchy()) << "the boss phase did not come";
  float promptScale[2] = {1e9f, -1e9f};
  for (int f = 0; f < 60 && prompt.activeInHierarchy(); ++f) {
    world().Step();
    spread(promptScale, prompt.transform().localScale().x);
  }
  EXPECT_GT(promptScale[1] - promptScale[0], 0.05f) << "\"TAP TO SHOOT!\" does not pulse";
}

// Every control lies on the screen and inside the panel it belongs to, on a 9:16 phone, a
// taller one and a wider screen; the title's controls meet neither one another nor the HUD and
// the title's name.
struct ScreenCase {
  int w, h;
};
class ScreenLayoutTest : public ScreenUiTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ScreenLayoutTest, EveryControlLiesInItsPanelAndOnScreen) {
  Start();
  world().input().SetScreenSize(GetParam().w, GetParam().h);
  world().Step();
  const float w = float(GetParam().w), h = float(GetParam().h);
  auto within = [](const platform::Ui::ScreenRect& in, const platform::Ui::ScreenRect& out) {
    const float e = 0.01f;
    return in.w > 0 && in.h > 0 && in.x >= out.x - e && in.y >= out.y - e && in.x + in.w <= out.x + out.w + e &&
           in.y + in.h <= out.y + out.h + e;
  };
  auto meet = [](const platform::Ui::ScreenRect& a, const platform::Ui::ScreenRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
  };
  const platform::Ui::ScreenRect screen{0, 0, w, h};
  const struct {
    const char* panel;
    std::vector<const char*> controls;
  } panels[] = {
      {"Complete", {"Next"}},
      {"Fail", {"Retry", "Skip"}},
      {"Settings Panel", {"Mute", "Privacy", "Terms Link"}},
      {"Terms Panel", {"Accept"}},
  };
  for (const auto& p : panels) {
    const auto panel = RectOf(Named(p.panel));
    EXPECT_TRUE(within(panel, screen)) << p.panel << " at " << w << " x " << h;
    for (const char* c : p.controls)
      EXPECT_TRUE(within(RectOf(Named(c)), panel)) << c << " outside " << p.panel << " at " << w << " x " << h;
  }
  // Every other control, shown or not.
  for (platform::Button* b : world().scene().FindComponents<platform::Button>())
    EXPECT_TRUE(within(RectOf(b->gameObject()), screen)) << b->gameObject().name() << " at " << w << " x " << h;
  const std::vector<const char*> controls = {"Settings", "More Games", "Language"};
  const std::vector<const char*> hud = {"Level Number", "Progress Bar", "Coins", "Coin Icon", "Title Text"};
  for (std::size_t i = 0; i < controls.size(); ++i) {
    for (std::size_t j = i + 1; j < controls.size(); ++j)
      EXPECT_FALSE(meet(RectOf(Named(controls[i])), RectOf(Named(controls[j]))))
          << controls[i] << " meets " << controls[j] << " at " << w << " x " << h;
    for (const char* shown : hud)
      EXPECT_FALSE(meet(RectOf(Named(controls[i])), RectOf(Named(shown))))
          << controls[i] << " meets " << shown << " at " << w << " x " << h;
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenLayoutTest,
                         ::testing::Values(ScreenCase{1080, 1920}, ScreenCase{540, 960},  // 9:16
                                           ScreenCase{1080, 2340},                        // a taller phone
                                           ScreenCase{768, 1024}),                        // a wider screen, 3:4
                         [](const ::testing::TestParamInfo<ScreenCase>& info) {
                           return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

}  // namespace
