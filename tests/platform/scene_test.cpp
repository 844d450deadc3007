// The life of objects and components, recorded by a probe component.
#include "platform/scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/camera.h"
#include "platform/world.h"
#include "support/allocation_counter.h"
#include "support/world_fixture.h"

namespace {

using platform::GameObject;
using platform::Vec3;
using Log = std::vector<std::string>;

class ProbeComponent : public platform::Component {
 public:
  ProbeComponent(std::string name, Log* log) : name_(std::move(name)), log_(log) {}
  void OnCreated() override { log_->push_back(name_ + ".created"); }
  void OnEnabled() override { log_->push_back(name_ + ".enabled"); }
  void OnSceneStart() override { log_->push_back(name_ + ".start"); }
  void OnDisabled() override { log_->push_back(name_ + ".disabled"); }
  void OnDestroyed() override { log_->push_back(name_ + ".destroyed"); }

 private:
  std::string name_;
  Log* log_;
};

class SceneTest : public WorldTest {
 protected:
  // Objects go before the log their probes write into.
  ~SceneTest() override { scene().Unload(); }
  ProbeComponent& Probe(GameObject& o, const std::string& name) { return o.AddComponent<ProbeComponent>(name, &log); }
  Log log;
};

TEST_F(SceneTest, LoadRunsThreeWavesOverActiveObjectsOnly) {
  GameObject& a = scene().CreateObject("a");
  GameObject& b = scene().CreateObject("b");
  GameObject& hidden = scene().CreateObject("hidden");
  Probe(a, "a1");
  Probe(a, "a2").SetEnabled(false);
  Probe(b, "b");
  Probe(hidden, "h");
  hidden.SetActive(false);
  world.Load();
  EXPECT_EQ(log, (Log{"a1.created", "a2.created", "b.created", "a1.enabled", "b.enabled", "a1.start", "b.start"}));

  log.clear();
  hidden.SetActive(true);
  EXPECT_EQ(log, (Log{"h.created", "h.enabled"}));
  world.Step();
  EXPECT_EQ(log, (Log{"h.created", "h.enabled", "h.start"}));
}

TEST_F(SceneTest, ParentSwitchEnablesAndDisablesChildrenParentsFirst) {
  GameObject& root = scene().CreateObject("root");
  GameObject& child = scene().CreateObject("child", &root.transform());
  GameObject& grandchild = scene().CreateObject("grand", &child.transform());
  GameObject& offChild = scene().CreateObject("off", &root.transform());
  Probe(root, "r");
  Probe(child, "c");
  Probe(grandchild, "g");
  Probe(offChild, "o");
  offChild.SetActive(false);
  world.Load();
  world.Step();
  log.clear();

  root.SetActive(false);
  EXPECT_EQ(log, (Log{"r.disabled", "c.disabled", "g.disabled"}));
  EXPECT_FALSE(grandchild.activeInHierarchy());
  EXPECT_TRUE(grandchild.activeSelf());
  log.clear();
  root.SetActive(true);
  EXPECT_EQ(log, (Log{"r.enabled", "c.enabled", "g.enabled"}));
  world.Step();  // scene start ran once already: not again
  EXPECT_EQ(log, (Log{"r.enabled", "c.enabled", "g.enabled"}));
}

TEST_F(SceneTest, EnableTwiceOrDisableTwiceDoesNothing) {
  GameObject& o = scene().CreateObject("o");
  auto& p = Probe(o, "p");
  world.Load();
  log.clear();
  p.SetEnabled(true);
  p.SetEnabled(false);
  p.SetEnabled(false);
  o.SetActive(false);
  p.SetEnabled(true);  // the object is inactive: no notification yet
  EXPECT_EQ(log, (Log{"p.disabled"}));
  o.SetActive(true);
  EXPECT_EQ(log, (Log{"p.disabled", "p.enabled"}));
}

TEST_F(SceneTest, DestroyIsDeferredAndMakesHandlesStale) {
  GameObject& o = scene().CreateObject("o");
  GameObject& child = scene().CreateObject("child", &o.transform());
  auto& p = Probe(o, "p");
  Probe(child, "c");
  world.Load();
  platform::ObjectHandle ho = o.handle();
  platform::ObjectHandle hc = child.handle();
  platform::Handle<ProbeComponent> hp(&p);
  log.clear();

  scene().Destroy(o);
  EXPECT_TRUE(ho);
  EXPECT_TRUE(log.empty());
  world.Step();
  EXPECT_FALSE(ho);
  EXPECT_FALSE(hc);
  EXPECT_FALSE(hp);
  EXPECT_EQ(log, (Log{"c.disabled", "c.destroyed", "p.disabled", "p.destroyed"}));

  // A new object reusing the slot is not reachable through the old handle.
  GameObject& reused = scene().CreateObject("new");
  EXPECT_FALSE(ho);
  EXPECT_TRUE(reused.handle());
}

TEST_F(SceneTest, StartOfAComponentEnabledDuringPlayRunsAtTheNextFrameOnce) {
  world.Load();
  GameObject& o = scene().CreateObject("late");
  Probe(o, "late");
  EXPECT_EQ(log, (Log{"late.created", "late.enabled"}));
  o.SetActive(false);
  o.SetActive(true);
  world.Step();
  world.Step();
  EXPECT_EQ(log, (Log{"late.created", "late.enabled", "late.disabled", "late.enabled", "late.start"}));
}

class Blinker : public platform::Component {
 public:
  int ticks = 0, seconds = 0, endOfFrame = 0;
  void OnSceneStart() override {
    StartRoutine(Frames());
    StartRoutine(Seconds());
  }
  platform::Routine Frames() {
    for (;;) {
      co_await platform::NextFrame{};
      ++ticks;
      co_await platform::WaitForEndOfFrame{};
      ++endOfFrame;
    }
  }
  platform::Routine Seconds() {
    platform::WaitForSeconds wait(0.5f);  // made once, awaited again and again
    for (;;) {
      co_await wait;
      ++seconds;
    }
  }
};

TEST_F(SceneTest, RoutinesWaitAndStopWhenTheirObjectIsDeactivated) {
  GameObject& o = scene().CreateObject("o");
  auto& b = o.AddComponent<Blinker>();
  world.Load();
  world.Run(60);           // 1 s
  EXPECT_EQ(b.ticks, 60);  // a frame wait, then the same frame's end: one cycle per frame
  EXPECT_EQ(b.endOfFrame, 60);
  EXPECT_EQ(b.seconds, 2);
  o.SetActive(false);
  o.SetActive(true);
  world.Run(60);
  EXPECT_EQ(b.ticks, 60);
  EXPECT_EQ(b.seconds, 2);
  EXPECT_EQ(world.routines().count(), 0u);
}

class TwoClocks : public platform::Component {
 public:
  bool scaledDone = false, realDone = false;
  void OnSceneStart() override {
    StartRoutine(Wait(platform::WaitForSeconds(1.0f), scaledDone));
    StartRoutine(Wait(platform::WaitForSeconds::Realtime(1.0f), realDone));
  }
  platform::Routine Wait(platform::WaitForSeconds w, bool& done) {
    co_await w;
    done = true;
  }
};

TEST_F(SceneTest, ADebuggingPauseCountsForRealTimeWaitsOnly) {
  auto& clocks = scene().CreateObject("o").AddComponent<TwoClocks>();
  world.Load();
  world.Run(30);  // half a second of both
  world.Step(1.0f / 60, 2.0f);
  EXPECT_TRUE(clocks.realDone);
  EXPECT_FALSE(clocks.scaledDone);
  EXPECT_NEAR(world.unscaledTime() - world.time(), 2.0, 1e-6);
  world.Run(30);
  EXPECT_TRUE(clocks.scaledDone);
}

// Starts a short routine each frame, as a thrower does per shot.
class Thrower : public platform::Component {
 public:
  int landed = 0;
  void Throw() { StartRoutine(Flight(3)); }

 private:
  platform::Routine Flight(int frames) {
    for (int i = 0; i < frames; ++i) co_await platform::NextFrame{};
    ++landed;
  }
};

TEST_F(SceneTest, RoutinesOfAComponentReuseTheirFramesOnceWarm) {
  Thrower& thrower = scene().CreateObject("thrower").AddComponent<Thrower>();
  world.Load();
  for (int i = 0; i < 10; ++i) {  // warm-up: the frames and the runner's list grow
    thrower.Throw();
    world.Step();
  }
  long allocations;
  {
    allocation_counter::Scope scope;
    for (int i = 0; i < 100; ++i) {
      thrower.Throw();
      world.Step();
    }
    allocations = scope.allocations();
  }
  world.Run(5);
  EXPECT_EQ(thrower.landed, 110);
  EXPECT_EQ(allocations, 0);
  EXPECT_GT(world.routines().frames().kept(), 0u);
  // A routine that is no component's member still runs, on frames of the heap.
  bool ran = false;
  auto free = [](bool& flag) -> platform::Routine {
    co_await platform::NextFrame{};
    flag = true;
  };
  thrower.StartRoutine(free(ran));
  world.Step();
  EXPECT_TRUE(ran);
}

// A component that does more work while it is being destroyed than it should: starts a routine
// and adds a component to its dying object.
class LastWords : public platform::Component {
 public:
  explicit LastWords(int* resumed) : resumed_(resumed) {}
  void OnDestroyed() override {
    StartRoutine(Later());
    gameObject().AddComponent<platform::Component>();
  }

 private:
  platform::Routine Later() {
    for (;;) {
      co_await platform::NextFrame{};
      ++*resumed_;
    }
  }
  int* resumed_;
};

TEST_F(SceneTest, WorkStartedWhileBeingDestroyedEndsWithTheObject) {
  int resumed = 0;
  GameObject& o = scene().CreateObject("o");
  for (int i = 0; i < 4; ++i) o.AddComponent<LastWords>(&resumed);  // enough to move the list
  world.Load();
  scene().Destroy(o);
  world.Run(3);
  EXPECT_EQ(resumed, 0);
  EXPECT_EQ(world.routines().count(), 0u);
}

TEST_F(SceneTest, UnloadCarriesOutDestroysAskedOfPersistentObjects) {
  GameObject& kept = scene().CreateObject("kept");
  kept.MarkPersistent();
  GameObject& doomed = scene().CreateObject("doomed");
  doomed.MarkPersistent();
  Probe(doomed, "d");
  world.Load();
  scene().Destroy(doomed);
  scene().Unload();
  EXPECT_EQ(log, (Log{"d.created", "d.enabled", "d.start", "d.disabled", "d.destroyed"}));
  EXPECT_EQ(scene().Find("kept"), &kept);
}

TEST_F(SceneTest, TemplatesMakeIndependentCopiesAtTheirOwnPlace) {
  platform::Template t;
  t.position = Vec3(1, 2, 3);
  t.build = [this](platform::Scene& s) -> GameObject& {
    GameObject& root = s.CreateObject("copy");
    GameObject& kid = s.CreateObject("kid", &root.transform());
    kid.transform().SetLocalPosition(Vec3(0, 1, 0));
    root.AddComponent<ProbeComponent>("copy", &log);
    return root;
  };
  world.Load();
  GameObject& a = scene().Instantiate(t);
  GameObject& b = scene().Instantiate(t);
  EXPECT_NE(&a, &b);
  EXPECT_EQ(a.transform().position(), Vec3(1, 2, 3));
  EXPECT_EQ(b.transform().GetChild(0)->position(), Vec3(1, 3, 3));
  a.transform().GetChild(0)->SetLocalPosition(Vec3(5, 5, 5));
  EXPECT_EQ(b.transform().GetChild(0)->localPosition(), Vec3(0, 1, 0));
  EXPECT_EQ(log, (Log{"copy.created", "copy.enabled", "copy.created", "copy.enabled"}));

  // A build that makes a second copy on its own would leave that copy un-notified: refused.
  platform::Template outer;
  outer.build = [&t](platform::Scene& s) -> GameObject& {
    s.Instantiate(t);
    return s.CreateObject("outer");
  };
  EXPECT_THROW(scene().Instantiate(outer), std::logic_error);
  log.clear();
  scene().Instantiate(t);
  EXPECT_EQ(log, (Log{"copy.created", "copy.enabled"})) << "the scene still builds after a refused build";
}

TEST_F(SceneTest, LookUpsByTagTypeAndChild) {
  GameObject& a = scene().CreateObject("a");
  GameObject& b = scene().CreateObject("b");
  GameObject& c = scene().CreateObject("c", &a.transform());
  a.SetTag("Hand");
  b.SetTag("Hand");
  c.SetTag("Hand");
  Probe(a, "p1");
  Probe(a, "p2");
  auto& cam = b.AddComponent<platform::Camera>();
  scene().SetMainCamera(&cam);
  world.Load();
  EXPECT_EQ(scene().FindWithTag("Hand"), &a);
  EXPECT_EQ(scene().FindAllWithTag("Hand"), (std::vector<GameObject*>{&a, &c, &b}));
  a.SetActive(false);
  EXPECT_EQ(scene().FindWithTag("Hand"), &b);
  // The child, on by its own flag, goes with its parent and comes back in its place.
  EXPECT_EQ(scene().FindAllWithTag("Hand"), (std::vector<GameObject*>{&b}));
  a.SetActive(true);
  EXPECT_EQ(scene().FindAllWithTag("Hand"), (std::vector<GameObject*>{&a, &c, &b}));
  a.SetActive(false);
  EXPECT_EQ(a.GetComponents<ProbeComponent>().size(), 2u);
  EXPECT_EQ(a.transform().GetChild(0), &c.transform());
  EXPECT_EQ(a.transform().GetChild(1), nullptr);
  EXPECT_EQ(scene().mainCamera(), &cam);
}

TEST(TransformTest, EulerConventionAndWorldLocalRoundTrip) {
  platform::World world;
  auto& parent = world.scene().CreateObject("p");
  auto& child = world.scene().CreateObject("c", &parent.transform());
  parent.transform().SetPosition(Vec3(0, 4, -4));
  parent.transform().SetEulerAngles(Vec3(30, 0, 0));
  // A positive pitch turns a forward-looking object down.
  const Vec3 f = parent.transform().forward();
  EXPECT_NEAR(f.y, -0.5f, 1e-5f);
  EXPECT_NEAR(f.z, 0.8660254f, 1e-5f);
  // Yaw 90 turns forward to +x.
  child.transform().SetLocalEulerAngles(Vec3(0, 90, 0));
  EXPECT_NEAR((child.transform().localRotation() * Vec3(0, 0, 1)).x, 1.0f, 1e-5f);
  // Read-back in [0, 360).
  child.transform().SetLocalEulerAngles(Vec3(-16.28f, -11.11f, 0));
  const Vec3 e = child.transform().localEulerAngles();
  EXPECT_NEAR(e.x, 343.72f, 1e-3f);
  EXPECT_NEAR(e.y, 348.89f, 1e-3f);
  // Setting a world position computes the local one; re-parenting keeps the world placement.
  child.transform().SetPosition(Vec3(1, 2, 3));
  const Vec3 before = child.transform().position();
  child.transform().SetParent(nullptr);
  EXPECT_NEAR(glm::length(child.transform().position() - before), 0.0f, 1e-5f);
  // Moving in the object's own axes.
  auto& mover = world.scene().CreateObject("m");
  mover.transform().SetEulerAngles(Vec3(0, 90, 0));
  mover.transform().Translate(Vec3(0, 0, 2));
  EXPECT_NEAR(mover.transform().position().x, 2.0f, 1e-5f);
}

}  // namespace

namespace {

// World values read through a chain, then again after each kind of change up the chain: each
// must equal what a chain built afresh with the same local values gives.
TEST_F(SceneTest, CachedWorldValuesFollowEveryChangeUpTheParentChain) {
  platform::GameObject& root = scene().CreateObject("root");
  platform::GameObject& mid = scene().CreateObject("mid", &root.transform());
  platform::GameObject& leaf = scene().CreateObject("leaf", &mid.transform());
  platform::GameObject& other = scene().CreateObject("other");
  leaf.transform().SetLocalPosition(platform::Vec3(1, 2, 3));
  auto expectFresh = [&](const char* step) {
    // A fresh chain of the same locals, read once.
    platform::GameObject& r = scene().CreateObject("r");
    platform::GameObject& m = scene().CreateObject("m", &r.transform());
    platform::GameObject& l = scene().CreateObject("l", &m.transform());
    const platform::Transform* src[3] = {&leaf.transform(), leaf.transform().parent(),
                                         leaf.transform().parent() ? leaf.transform().parent()->parent() : nullptr};
    platform::Transform* dst[3] = {&l.transform(), &m.transform(), &r.transform()};
    for (int i = 0; i < 3; ++i) {
      if (!src[i]) continue;
      dst[i]->SetLocalPosition(src[i]->localPosition());
      dst[i]->SetLocalRotation(src[i]->localRotation());
      dst[i]->SetLocalScale(src[i]->localScale());
    }
    const platform::Vec3 probe(0.5f, -1, 2);
    EXPECT_EQ(leaf.transform().position(), l.transform().position()) << step;
    EXPECT_EQ(leaf.transform().rotation(), l.transform().rotation()) << step;
    EXPECT_EQ(leaf.transform().lossyScale(), l.transform().lossyScale()) << step;
    EXPECT_EQ(leaf.transform().TransformPoint(probe), l.transform().TransformPoint(probe)) << step;
    EXPECT_EQ(leaf.transform().InverseTransformPoint(probe), l.transform().InverseTransformPoint(probe)) << step;
    scene().Destroy(r);
  };
  expectFresh("first read");
  root.transform().SetLocalPosition(platform::Vec3(0, 0, 5));
  expectFresh("root moved");
  // Positions alone read between the changes: what the descendants keep of a root that only
  // moved must still go when it turns or scales, or when a transform between them moves.
  const std::pair<const char*, std::function<void()>> afterMoves[] = {
      {"root moved twice, then turned", [&] { root.transform().SetLocalEulerAngles(platform::Vec3(0, 45, 10)); }},
      {"root moved twice, then scaled", [&] { root.transform().SetLocalScale(platform::Vec3(1, 2, 3)); }},
      {"root moved twice, then the middle moved", [&] { mid.transform().SetLocalPosition(platform::Vec3(1, 0, 0)); }},
  };
  float yaw = 30;
  for (const auto& [step, change] : afterMoves) {
    // Turned first, so that nothing of the root's own is cached but what the positions need.
    root.transform().SetLocalEulerAngles(platform::Vec3(0, yaw++, 0));
    leaf.transform().position();
    root.transform().SetLocalPosition(root.transform().localPosition() + platform::Vec3(0, 0, 1));
    leaf.transform().position();
    root.transform().SetLocalPosition(root.transform().localPosition() + platform::Vec3(0, 0, 1));
    change();
    expectFresh(step);
  }
  root.transform().SetLocalEulerAngles(platform::Vec3(0, 90, 0));
  expectFresh("root turned");
  mid.transform().SetLocalScale(platform::Vec3(2, 1, 1));
  expectFresh("middle scaled");
  leaf.transform().SetPosition(platform::Vec3(4, 0, 0));
  expectFresh("leaf placed in world space");
  other.transform().SetLocalPosition(platform::Vec3(0, 3, 0));
  mid.transform().SetParent(&other.transform(), true);
  other.transform().SetLocalPosition(platform::Vec3(0, -3, 0));
  // The chain is now other > mid > leaf.
  const platform::Vec3 before = leaf.transform().position();
  other.transform().SetLocalPosition(platform::Vec3(0, 1, 0));
  EXPECT_FLOAT_EQ(leaf.transform().position().y - before.y, 4.0f);
  expectFresh("middle moved under another parent");
}

}  // namespace
