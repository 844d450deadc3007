/*
 * Drives an Animator through whole world frames: a test sets triggers and flags or jumps to a
 * state, steps the world, then reads back the current state and its time. The fixture's tests
 * share one small controller, handed over before the world loads, and frames of 0.02 s, from which
 * the expected times follow. The last test needs no frames, because the world's observer is told
 * during the SetTrigger call itself.
 */
#include "platform/animation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/world.h"
#include "support/allocation_counter.h"
#include "support/trigger_log.h"

namespace {

using platform::Animator;
using platform::AnimatorController;
using Transition = AnimatorController::Transition;

// The character's controller in small: idle and run, a hit from run, a spin that ends in idle,
// and a death from any state.
AnimatorController Character() {
  AnimatorController c;
  c.AddState("Idle", 1.0f, true)
      .AddState("Run", 0.5f, true)
      .AddState("Hit", 0.4f, false)
      .AddState("Spin", 0.3f, false)
      .AddState("Death", 1.0f, false)
      .AddTrigger("isRun")
      .AddTrigger("isHit")
      .AddTrigger("isDeath")
      .AddFlag("isIdle");
  c.AddTransition(Transition{"Idle", "Run", "isRun", {}, false, 1.0f});
  c.AddTransition(Transition{"Run", "Hit", "isHit", {}, false, 1.0f});
  // No trigger here: the flag alone lets Run go to Idle, on whichever frame finds it true.
  c.AddTransition(Transition{"Run", "Idle", "", {{"isIdle", true}}, false, 1.0f});
  // Neither trigger nor flag: only the exit time holds this one back, until Spin has played once
  // through (1.0 of its 0.3 s).
  c.AddTransition(Transition{"Spin", "Idle", "", {}, true, 1.0f});
  // The empty source name makes this apply from any state, Death itself included.
  c.AddTransition(Transition{"", "Death", "isDeath", {}, false, 1.0f});
  return c;
}

class AnimatorTest : public ::testing::Test {
 protected:
  AnimatorTest() {
    animator = &world.scene().CreateObject("model").AddComponent<Animator>();
    animator->controller = Character();
    world.Load();
  }
  void Frames(int n) { world.Run(n, 0.02f); }

  platform::World world;
  // Must stay declared after world, which it is built from: members are initialised in order of
  // declaration.
  TriggerLog triggers{world};
  Animator* animator = nullptr;
};

TEST_F(AnimatorTest, StartsInTheFirstStateAndATriggerWaitsUntilATransitionUsesIt) {
  EXPECT_EQ(animator->currentState(), "Idle");
  animator->SetTrigger("isHit");  // no transition from Idle uses it
  Frames(30);
  EXPECT_EQ(animator->currentState(), "Idle");
  EXPECT_TRUE(animator->IsTriggerSet("isHit"));

  animator->SetTrigger("isRun");
  Frames(1);
  EXPECT_EQ(animator->currentState(), "Run");
  EXPECT_FALSE(animator->IsTriggerSet("isRun")) << "taken, so used up";
  // Both triggers were waiting in the frame before, yet it went only from Idle to Run: a frame
  // takes one transition, so Hit needs a second.
  Frames(1);
  EXPECT_EQ(animator->currentState(), "Hit") << "the waiting trigger is used as soon as it can be";
  EXPECT_FALSE(animator->IsTriggerSet("isHit"));
  // The order is that of the SetTrigger calls, not that in which transitions used them up.
  EXPECT_THAT(triggers.Of(animator), testing::ElementsAre("isHit", "isRun"));
}

TEST_F(AnimatorTest, FlagsDecideTransitionsWithoutBeingUsedUp) {
  animator->Play("Run");
  animator->SetBool("isIdle", true);
  EXPECT_TRUE(animator->GetBool("isIdle"));
  Frames(1);
  EXPECT_EQ(animator->currentState(), "Idle");
  EXPECT_TRUE(animator->GetBool("isIdle"));
  EXPECT_FALSE(animator->GetBool("noSuchFlag"));
}

TEST_F(AnimatorTest, PlayJumpsAtOnceToANormalisedTime) {
  animator->Play("Run", 0, 0.5f);
  EXPECT_EQ(animator->currentState(), "Run");
  EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.5f);
  Frames(5);  // 0.1 s of a 0.5 s state
  EXPECT_NEAR(animator->normalizedTime(), 0.7f, 1e-5f);
  // 0.4 s more is 0.8 of a loop: 0.7 + 0.8 = 1.5. normalizedTime keeps the whole loops, phase
  // drops them.
  Frames(20);  // looping: past its first loop
  EXPECT_NEAR(animator->normalizedTime(), 1.5f, 1e-4f);
  EXPECT_NEAR(animator->phase(), 0.5f, 1e-4f);

  animator->Play("Idle", 0, 3.0f);
  EXPECT_FLOAT_EQ(animator->normalizedTime(), 1.0f) << "clamped to [0, 1]";
  animator->Play("NoSuchState");
  EXPECT_EQ(animator->currentState(), "Idle");
}

TEST_F(AnimatorTest, ExitTimeHoldsATransitionUntilTheStateHasPlayed) {
  animator->Play("Spin");
  Frames(14);  // 0.28 s of 0.3 s
  EXPECT_EQ(animator->currentState(), "Spin");
  // Frame 15 would land on 0.3 s, where rounding could decide, so the test looks either side of
  // it: at 0.28 s and 0.32 s.
  Frames(2);
  EXPECT_EQ(animator->currentState(), "Idle");
}

TEST_F(AnimatorTest, AnyStateTransitionsApplyEverywhereAndComeFirst) {
  for (const char* state : {"Idle", "Run", "Spin", "Death"}) {
    animator->Play(state);
    animator->SetTrigger("isDeath");
    // isHit is left waiting afterwards, but neither Spin nor Death has a transition that uses it.
    if (std::string(state) == "Run") animator->SetTrigger("isHit");  // the state's own transition loses
    Frames(1);
    EXPECT_EQ(animator->currentState(), "Death") << "from " << state;
    // The frame that takes the transition adds no time to the new state. For Death this shows a
    // real re-entry: merely running on would give 0.02.
    EXPECT_NEAR(animator->normalizedTime(), 0.0f, 1e-6f) << "entered anew from " << state;
  }
  // Once in the state, time runs on: the used trigger does not restart it.
  Frames(10);
  EXPECT_NEAR(animator->normalizedTime(), 0.2f, 1e-5f);
}

TEST_F(AnimatorTest, AnInactiveModelDoesNotAdvanceAndThePoseHookSeesEachStep) {
  std::vector<std::string> poses;
  animator->pose = [&](Animator&, const std::string& state, float) { poses.push_back(state); };
  animator->SetTrigger("isRun");
  animator->gameObject().SetActive(false);
  Frames(3);
  EXPECT_EQ(animator->currentState(), "Idle");
  EXPECT_TRUE(poses.empty());
  animator->gameObject().SetActive(true);
  Frames(2);
  // The first active frame already reports Run, so the hook is called after the transition is
  // taken; the trigger set beforehand outlasted the inactive frames.
  EXPECT_THAT(poses, testing::ElementsAre("Run", "Run"));
}

// The world's observer is told of every trigger of its world, declared or not, in order and with
// its animator, however many; with no observer a trigger costs no storage at all.
TEST(AnimatorTriggerObserver, IsToldOfEveryTriggerOfItsOwnWorld) {
  platform::World world, other;
  auto& a = world.scene().CreateObject("a").AddComponent<Animator>();
  auto& b = world.scene().CreateObject("b").AddComponent<Animator>();
  auto& elsewhere = other.scene().CreateObject("c").AddComponent<Animator>();
  a.controller = Character();
  using Told = std::vector<std::pair<const Animator*, std::string>>;
  Told told;
  // The name is copied because the view may point into a temporary, as with name(i) below.
  world.animation().onTrigger = [&](Animator& who, std::string_view t) { told.emplace_back(&who, std::string(t)); };
  a.SetTrigger("isRun");
  b.SetTrigger("undeclared");
  elsewhere.SetTrigger("isRun");
  a.SetTrigger("isHit");
  EXPECT_EQ(told, (Told{{&a, "isRun"}, {&b, "undeclared"}, {&a, "isHit"}}));
  EXPECT_TRUE(a.IsTriggerSet("isRun")) << "telling takes nothing from the animator";
  auto name = [](std::size_t i) { return std::string("t").append(std::to_string(i)); };
  for (std::size_t i = 0; i < 300; ++i) b.SetTrigger(name(i));
  ASSERT_EQ(told.size(), 303u);
  EXPECT_EQ(told.back().second, "t299");

  world.animation().onTrigger = nullptr;
  long allocations;
  {
    // The count is read inside this block, so that whatever the expectations allocate stays out of
    // it.
    allocation_counter::Scope scope;
    // The undeclared name has 31 characters, too long for the usual small-string buffers, so
    // copying it into a string would show up as an allocation.
    for (int i = 0; i < 1000; ++i) a.SetTrigger(i % 2 ? "isRun" : "not a trigger of its controller");
    allocations = scope.allocations();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(told.size(), 303u);
}

}  // namespace
