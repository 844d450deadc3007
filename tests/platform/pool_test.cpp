#include "platform/pool.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/animation.h"
#include "platform/physics.h"
#include "support/allocation_counter.h"
#include "support/world_fixture.h"

namespace {

using platform::GameObject;

class PoolTest : public WorldTest {
 protected:
  void SetUp() override {
    prefab.name = "copy";
    prefab.build = [](platform::Scene& s) -> GameObject& { return s.CreateObject("copy"); };
  }
  Pool& MakePool(std::uint8_t interval, std::uint16_t maxCount = 30) {
    GameObject& o = scene().CreateObject("pool");
    Pool& p = o.AddComponent<Pool>();
    p.prefab = &prefab;
    p.interval = interval;
    p.maxCount = maxCount;
    return p;
  }
  // Hands out n copies, then frees those whose index is in `freed`.
  void Fill(Pool& p, int n, std::vector<int> freed = {}) {
    for (int i = 0; i < n; ++i) ASSERT_NE(p.GetInstance(), nullptr);
    for (int i : freed) p.pooledObjectList[std::size_t(i)]->SetActive(false);
  }
  platform::Template prefab;
};

TEST_F(PoolTest, FreshPoolMakesOneActiveCopyUnderTheGivenParent) {
  Pool& p = MakePool(0);
  GameObject& parent = scene().CreateObject("parent");
  world.Load();
  GameObject* copy = p.GetInstance(&parent.transform());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->activeSelf());
  EXPECT_EQ(copy->transform().parent(), &parent.transform());
  EXPECT_EQ(p.pooledObjectList.size(), 1u);
}

TEST_F(PoolTest, FullPoolHandsOutNothing) {
  Pool& p = MakePool(0);
  world.Load();
  Fill(p, 30);
  EXPECT_EQ(p.GetInstance(), nullptr);
  EXPECT_EQ(p.pooledObjectList.size(), 30u);
  EXPECT_EQ(p.emptyHandOuts, 1);
}

TEST_F(PoolTest, OldestFreeCopyIsReusedUnderItsOldParent) {
  Pool& p = MakePool(0);
  GameObject& other = scene().CreateObject("other");
  world.Load();
  Fill(p, 5, {1, 3});
  GameObject* second = p.pooledObjectList[1].get();
  EXPECT_EQ(p.GetInstance(&other.transform()), second);
  EXPECT_EQ(second->transform().parent(), &p.transform());
  EXPECT_EQ(p.pooledObjectList.size(), 5u);
}

TEST_F(PoolTest, DestroyedCopiesAreDroppedAndNeverHandedOut) {
  Pool& p = MakePool(0);
  world.Load();
  Fill(p, 3, {0});
  GameObject* first = p.pooledObjectList[0].get();
  scene().Destroy(*first);
  world.Step();
  GameObject* got = p.GetInstance();
  EXPECT_EQ(p.pooledObjectList.size(), 3u);  // one dropped, one new
  EXPECT_EQ(p.pooledObjectList.back().get(), got);
}

struct TrimCase {
  int copies;
  std::vector<int> freed;
  int keep;
  std::size_t remaining;
  std::vector<int> destroyed;  // list indices destroyed
};

class PoolTrimTest : public PoolTest, public ::testing::WithParamInterface<TrimCase> {};

TEST_P(PoolTrimTest, RemoveObjectDestroysTheFirstFreeCopiesOfTheSurplus) {
  const TrimCase& c = GetParam();
  Pool& p = MakePool(0);
  world.Load();
  Fill(p, c.copies, c.freed);
  std::vector<platform::ObjectHandle> before = p.pooledObjectList;
  p.RemoveObject(c.keep);
  world.Step();
  EXPECT_EQ(p.pooledObjectList.size(), c.remaining);
  for (int i = 0; i < c.copies; ++i) {
    const bool gone = std::find(c.destroyed.begin(), c.destroyed.end(), i) != c.destroyed.end();
    EXPECT_EQ(!before[std::size_t(i)], gone) << "copy " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PoolTrimTest,
                         ::testing::Values(TrimCase{8, {0, 2, 4, 5, 7, 1}, 5, 5, {0, 1, 2}},  // 2 in use
                                           TrimCase{8, {6}, 5, 7, {6}},                       // 7 in use
                                           TrimCase{5, {0, 1}, 5, 5, {}},                     // keep = count
                                           TrimCase{4, {0}, 9, 4, {}}));                      // keep above

TEST_F(PoolTest, TrimLoopFirstPauseIsOneFrameThenTheInterval) {
  Pool& p = MakePool(1);
  p.prepareCount = 0;
  world.Load();  // enabled: first pass at once (empty list), then a one-frame pause
  Fill(p, 3, {0, 1, 2});
  world.Step();  // the pass after the single-frame pause trims
  EXPECT_EQ(p.pooledObjectList.size(), 0u);
  Fill(p, 2, {0, 1});
  world.Run(30);
  EXPECT_EQ(p.pooledObjectList.size(), 2u);
  world.Run(31);  // 1 s after the previous pass
  EXPECT_EQ(p.pooledObjectList.size(), 0u);
}

TEST_F(PoolTest, IntervalZeroNeverTrimsAndSettingItStartsWithAnImmediatePass) {
  Pool& p = MakePool(0);
  p.prepareCount = 1;
  world.Load();
  Fill(p, 3, {0, 1, 2});
  world.Run(120);
  EXPECT_EQ(p.pooledObjectList.size(), 3u);
  p.Interval(5);
  EXPECT_EQ(p.pooledObjectList.size(), 1u);
  EXPECT_EQ(p.Interval(), 5);
}

TEST_F(PoolTest, DisablingFreesEveryCopyAndEnablingTrimsAtOnce) {
  Pool& p = MakePool(10);
  p.prepareCount = 1;
  world.Load();
  world.Step();
  Fill(p, 3);
  p.gameObject().SetActive(false);
  for (auto& h : p.pooledObjectList) EXPECT_FALSE(h->activeSelf());
  p.gameObject().SetActive(true);
  EXPECT_EQ(p.pooledObjectList.size(), 1u);
}

// Counts what a copy's component is told.
struct SwitchCounter : platform::Component {
  int enabled = 0, disabled = 0;
  void OnEnabled() override { ++enabled; }
  void OnDisabled() override { ++disabled; }
};

TEST_F(PoolTest, CopiesFreedBySwitchingOffThePoolsParentAreToldOnceEachWay) {
  prefab.build = [](platform::Scene& s) -> GameObject& {
    GameObject& o = s.CreateObject("copy");
    o.AddComponent<SwitchCounter>();
    return o;
  };
  GameObject& holder = scene().CreateObject("holder");
  Pool& p = MakePool(0);
  p.transform().SetParent(&holder.transform(), false);
  GameObject& elsewhere = scene().CreateObject("elsewhere");
  world.Load();
  GameObject* under = p.GetInstance();
  GameObject* away = p.GetInstance(&elsewhere.transform());
  ASSERT_TRUE(under && away);

  // The pool frees its copies while the scene is telling the holder's tree that it is off.
  holder.SetActive(false);
  for (GameObject* o : {under, away}) {
    auto* c = o->GetComponent<SwitchCounter>();
    EXPECT_FALSE(o->activeInHierarchy());
    EXPECT_EQ(c->enabled, 1) << o->name();
    EXPECT_EQ(c->disabled, 1) << o->name();
  }
  holder.SetActive(true);
  EXPECT_EQ(p.GetInstance(), under);
  EXPECT_EQ(p.GetInstance(&elsewhere.transform()), away);
  for (GameObject* o : {under, away}) {
    auto* c = o->GetComponent<SwitchCounter>();
    EXPECT_EQ(c->enabled, 2);
    EXPECT_EQ(c->disabled, 1);
  }
}

// A large pool: the oldest free copy is found across word and summary boundaries of the free
// set, and after copies leave the list (trim, destroyed elsewhere) the order still holds.
TEST_F(PoolTest, OldestFreeCopyIsFoundInALargePoolAfterCopiesLeaveTheList) {
  Pool& p = MakePool(0, 5000);
  world.Load();
  Fill(p, 4200);
  GameObject& parent = scene().CreateObject("parent");
  std::vector<platform::ObjectHandle> list = p.pooledObjectList;
  // Freed out of order; each hand-out takes the oldest of those still free.
  for (int i : {4100, 4096, 4095, 64, 63}) list[std::size_t(i)]->SetActive(false);
  for (int i : {63, 64, 4095, 4096, 4100}) EXPECT_EQ(p.GetInstance(), list[std::size_t(i)].get()) << i;
  // Switching a copy's parent off does not free it: only its own flag counts.
  list[10]->transform().SetParent(&parent.transform());
  parent.SetActive(false);
  GameObject* made = p.GetInstance();
  EXPECT_EQ(made, p.pooledObjectList.back().get());  // a new copy
  EXPECT_EQ(p.pooledObjectList.size(), 4201u);
  // Trimming drops the first free copies; the others close up and keep their order.
  for (int i : {5, 6, 7, 4000}) list[std::size_t(i)]->SetActive(false);
  p.RemoveObject(4199);
  world.Step();
  EXPECT_FALSE(list[5]);
  EXPECT_FALSE(list[6]);
  EXPECT_EQ(p.pooledObjectList.size(), 4199u);
  EXPECT_EQ(p.pooledObjectList[5].get(), list[7].get());
  // A copy destroyed by other means is dropped and never handed out.
  scene().Destroy(*list[7]);
  world.Step();
  EXPECT_EQ(p.GetInstance(), list[4000].get());
  EXPECT_EQ(p.pooledObjectList.size(), 4198u);
  list[3000]->SetActive(false);
  EXPECT_EQ(p.GetInstance(), list[3000].get());
}

TEST_F(PoolTest, DestroyingThePoolDestroysEveryCopy) {
  Pool& p = MakePool(0);
  GameObject& elsewhere = scene().CreateObject("elsewhere");
  world.Load();
  Fill(p, 2);
  GameObject* away = p.GetInstance(&elsewhere.transform());
  platform::ObjectHandle h = away->handle();
  scene().Destroy(p.gameObject());
  world.Step();
  EXPECT_FALSE(h);
}

// Copies with lists inside (an animator's controller and parameters, a rigidbody's body) that the
// trim pass destroys and the next hand-outs make again: the new copies take the storage of the old
// ones, so making them allocates nothing, and they start exactly as new ones.
TEST_F(PoolTest, CopiesMadeAgainAfterATrimReuseTheStorageAndStartAsNew) {
  // Shared by every copy, as the game's models share theirs.
  static const auto kController = [] {
    auto c = std::make_shared<platform::AnimatorController>();
    c->AddState("Idle", 1, true).AddState("Hit", 0.5f, false).AddTrigger("isHit").AddFlag("down");
    c->AddTransition({"", "Hit", "isHit", {}, false});
    return std::shared_ptr<const platform::AnimatorController>(std::move(c));
  }();
  prefab.build = [](platform::Scene& s) -> GameObject& {
    GameObject& root = s.CreateObject("copy");
    s.CreateObject("part", &root.transform()).AddComponent<platform::SphereCollider>().isTrigger = true;
    root.AddComponent<platform::CapsuleCollider>().isTrigger = true;
    root.AddComponent<platform::Rigidbody>().SetKinematic(true);
    root.AddComponent<platform::Animator>().controller = kController;
    return root;
  };
  Pool& pool = MakePool(0);
  world.Load();
  constexpr int kCopies = 12;
  auto handOut = [&] {
    for (int i = 0; i < kCopies; ++i) {
      GameObject* o = pool.GetInstance();
      ASSERT_NE(o, nullptr);
      o->transform().SetPosition(platform::Vec3(float(i), 0, 0));
    }
  };
  handOut();
  for (const auto& h : pool.pooledObjectList) {
    auto* animator = h->GetComponent<platform::Animator>();
    animator->SetTrigger("isHit");
    animator->SetBool("down", true);
    auto* body = h->GetComponent<platform::Rigidbody>();
    body->SetKinematic(false);
    body->SetVelocity(platform::Vec3(0, 5, 0));
  }
  world.Step();
  for (const auto& h : pool.pooledObjectList) h->SetActive(false);
  pool.RemoveObject(0);
  world.Step();  // the destroys happen at the end of the frame
  ASSERT_TRUE(pool.pooledObjectList.empty());

  long allocations;
  {
    allocation_counter::Scope scope;
    handOut();
    allocations = scope.allocations();
  }
  EXPECT_EQ(allocations, 0);
  ASSERT_EQ(pool.pooledObjectList.size(), std::size_t(kCopies));
  for (const auto& h : pool.pooledObjectList) {
    auto* animator = h->GetComponent<platform::Animator>();
    EXPECT_FALSE(animator->IsTriggerSet("isHit"));
    EXPECT_FALSE(animator->GetBool("down"));
    EXPECT_EQ(animator->currentState(), "Idle");
    EXPECT_EQ(animator->controller->transitions.size(), 1u);
    auto* body = h->GetComponent<platform::Rigidbody>();
    EXPECT_TRUE(body->isKinematic());
    // Switched to dynamic, a body made in reused storage starts where its object is, at rest.
    const platform::Vec3 at = h->transform().position();
    body->SetKinematic(false);
    EXPECT_EQ(body->velocity(), platform::Vec3(0));
    EXPECT_EQ(body->worldCenterOfMass(), at);
    EXPECT_EQ(h->transform().childCount(), 1u);
  }
}

}  // namespace

namespace {

// Counts what a copy is told, and each build of the template.
struct Counts {
  int builds = 0, created = 0, enabled = 0;
};
class Told : public platform::Component {
 public:
  Counts* counts = nullptr;

 protected:
  void OnCreated() override { ++counts->created; }
  void OnEnabled() override { ++counts->enabled; }
};

// Copies built aside before play are told nothing until handed out, then join as new copies do,
// at the end of the list under the pool, and the hand-outs build nothing and allocate nothing.
// Those taken are built aside again, one a frame.
TEST_F(PoolTest, CopiesPreparedAsideJoinAsNewOnesWhenHandedOutAndAreBuiltAgain) {
  Counts counts;
  prefab.build = [&counts](platform::Scene& s) -> GameObject& {
    ++counts.builds;
    GameObject& root = s.CreateObject("copy");
    root.AddComponent<Told>().counts = &counts;
    root.AddComponent<platform::SphereCollider>().isTrigger = true;
    return root;
  };
  Pool& pool = MakePool(0, 10);
  world.Load();
  pool.Prepare(4);
  world.Step();
  const int builtBefore = counts.builds;
  EXPECT_GE(builtBefore, 4);
  EXPECT_TRUE(pool.pooledObjectList.empty());
  EXPECT_EQ(counts.created, 0);
  EXPECT_EQ(counts.enabled, 0);

  long allocations;
  {
    allocation_counter::Scope scope;
    Fill(pool, 4);
    allocations = scope.allocations();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(counts.builds, builtBefore);
  EXPECT_EQ(counts.created, 4);
  EXPECT_EQ(counts.enabled, 4);
  ASSERT_EQ(pool.pooledObjectList.size(), 4u);
  for (const auto& h : pool.pooledObjectList) {
    EXPECT_TRUE(h->activeInHierarchy());
    EXPECT_EQ(h->transform().parent(), &pool.transform());
  }

  // Aside again over the next frames, untold; a fifth hand-out takes one of them.
  for (int i = 0; i < 4; ++i) world.Step();
  EXPECT_EQ(counts.builds, builtBefore + 4);
  EXPECT_EQ(counts.created, 4);
  Fill(pool, 1);
  EXPECT_EQ(counts.builds, builtBefore + 4);
  EXPECT_EQ(counts.created, 5);
  EXPECT_EQ(pool.pooledObjectList.size(), 5u);
}

}  // namespace

namespace {

// A pool warmed before play grows during play, past any size it had, into storage that is
// already there: the scene's blocks and registry, the physics lists and the animator lists.
TEST_F(PoolTest, AWarmedPoolGrowsToItsFullSizeWithoutAllocating) {
  static const auto kController = [] {
    auto c = std::make_shared<platform::AnimatorController>();
    c->AddState("Idle", 1, true).AddTrigger("isHit");
    return std::shared_ptr<const platform::AnimatorController>(std::move(c));
  }();
  prefab.build = [](platform::Scene& s) -> GameObject& {
    GameObject& root = s.CreateObject("copy");
    s.CreateObject("part", &root.transform()).AddComponent<platform::SphereCollider>().isTrigger = true;
    root.AddComponent<platform::Rigidbody>().SetKinematic(true);
    root.AddComponent<platform::Animator>().controller = kController;
    return root;
  };
  Pool& pool = MakePool(0, 24);
  world.Load();
  pool.Warm(24);
  world.Step();  // the warming copies go at the end of the frame
  EXPECT_TRUE(pool.pooledObjectList.empty());

  long allocations;
  {
    allocation_counter::Scope scope;
    for (int i = 0; i < 24; ++i) {
      GameObject* o = pool.GetInstance();
      ASSERT_NE(o, nullptr);
      o->transform().SetPosition(platform::Vec3(2.0f * float(i), 0, 0));  // apart, as props are
    }
    world.Step();
    allocations = scope.allocations();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(pool.pooledObjectList.size(), 24u);
}

}  // namespace
