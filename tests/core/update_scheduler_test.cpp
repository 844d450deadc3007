/*
 * Checks the order in which the scheduler calls its callbacks, and that its lists can change while
 * they are being walked. Probes write their names to a shared log, so a frame's calls are read
 * from the log after a world step. A probe's extra work adds or removes callbacks, or throws, from
 * inside the walk. Other tests count allocations and spare nodes, and two call the post hook's
 * dispatcher directly instead of stepping the world.
 */
#include "core/update_scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/allocation_counter.h"
#include "support/world_fixture.h"


namespace {

using Log = std::vector<std::string>;

// Its callback holds the probe's address, so a probe must not move while registered. Tests that
// keep probes in a vector size or reserve it before registering.
struct Probe {
  Probe(std::string n, Log* l) : name(std::move(n)), log(l) {}
  std::string name;
  Log* log;
  int calls = 0;
  std::function<void()> during;  // extra work done inside the call
  void Tick() {
    ++calls;
    // Logged before the extra work, so a probe that throws or removes itself still leaves its
    // entry.
    log->push_back(name);
    if (during) during();
  }
  // Builds a new value at each call. Removal with a fresh one works because callbacks compare by
  // object and method.
  UpdateCallback cb() { return UpdateCallback::Of<&Probe::Tick>(this); }
};

class SchedulerTest : public WorldTest {
 protected:
  void SetUp() override { world.Load(); }
  Log log;
  Probe a{"A", &log}, b{"B", &log}, c{"C", &log}, d{"D", &log};
};

TEST_F(SchedulerTest, SameOrderRunsNewestFirst) {
  UpdateScheduler::AddUpdate(a.cb());
  UpdateScheduler::AddUpdate(b.cb());
  UpdateScheduler::AddUpdate(c.cb());
  world.Step();
  EXPECT_EQ(log, (Log{"C", "B", "A"}));
}

// Room reserved for a crowd that registers later: registering it allocates nothing, also once
// the list has emptied and its node has gone back to the pool.
TEST_F(SchedulerTest, ReservedUpdatesRegisterWithoutAllocating) {
  std::vector<Probe> crowd;
  crowd.reserve(64);
  for (int i = 0; i < 64; ++i) crowd.emplace_back("p", &log);
  UpdateScheduler::AddUpdate(a.cb());
  UpdateScheduler::ReserveUpdates(64);
  for (int round = 0; round < 2; ++round) {
    long allocations;
    {
      // Closes before the expectation, so that only the registrations are counted, not what the
      // test framework or the log allocates.
      allocation_counter::Scope scope;
      for (Probe& p : crowd) UpdateScheduler::AddUpdate(p.cb());
      allocations = scope.allocations();
    }
    EXPECT_EQ(allocations, 0) << "round " << round;
    world.Step();
    EXPECT_EQ(crowd.back().calls, round + 1);
    for (Probe& p : crowd) UpdateScheduler::RemoveUpdate(p.cb());
    // In the second round this callback is no longer registered, and removing it again changes
    // nothing.
    UpdateScheduler::RemoveUpdate(a.cb());  // the list empties: its node is recycled
  }
}

TEST_F(SchedulerTest, DuplicatesAreCalledTwiceAndRemovedOneAtATime) {
  UpdateScheduler::AddUpdate(a.cb());
  UpdateScheduler::AddUpdate(a.cb());
  world.Step();
  EXPECT_EQ(a.calls, 2);
  UpdateScheduler::RemoveUpdate(a.cb());
  world.Step();
  EXPECT_EQ(a.calls, 3);
}

TEST_F(SchedulerTest, CallbacksCompareByObjectAndMethod) {
  EXPECT_EQ(a.cb(), a.cb());
  EXPECT_FALSE(a.cb() == b.cb());
  EXPECT_FALSE(UpdateCallback() == a.cb());
}

TEST_F(SchedulerTest, PreAndPostChainsAreSeparate) {
  UpdateScheduler::AddOrderedUpdate(a.cb(), 0);
  UpdateScheduler::AddOrderedUpdate(b.cb(), -1);
  UpdateScheduler::AddPreUpdate(c.cb());  // -2000
  UpdateScheduler::AddOrderedUpdate(d.cb(), 5);
  world.Step();
  // The calls follow the order numbers -2000, -1, 0, 5, although registration went 0, -1, -2000,
  // 5.
  EXPECT_EQ(log, (Log{"C", "B", "A", "D"}));
  ASSERT_NE(UpdateScheduler::preHook(), nullptr);
  EXPECT_TRUE(UpdateScheduler::preHook()->OnUpdate);
  EXPECT_TRUE(UpdateScheduler::postHook()->OnUpdate);

  // A removal must name the same order: RemoveUpdate does not reach the pre chain.
  UpdateScheduler::RemoveUpdate(c.cb());
  log.clear();
  world.Step();
  EXPECT_EQ(log, (Log{"C", "B", "A", "D"}));
}

TEST_F(SchedulerTest, PhasesRunAtTheirPlaceInTheFrame) {
  UpdateScheduler::AddPhysicsUpdate(a.cb());
  UpdateScheduler::AddAfterUpdate(b.cb());
  UpdateScheduler::AddUpdate(c.cb());
  world.Step(0.02f);  // exactly one fixed step
  // The after-update callback comes last although it was registered before the plain update.
  EXPECT_EQ(log, (Log{"A", "C", "B"}));
}

TEST_F(SchedulerTest, RemovingTheLastCallbackClearsTheSlotAndANewOneInstallsADispatcher) {
  UpdateScheduler::AddUpdate(a.cb());
  UpdateScheduler::RemoveUpdate(a.cb());
  // With no callback left the slot itself is empty, so the next registration has to install a
  // dispatcher again or its callback would not run.
  EXPECT_FALSE(UpdateScheduler::postHook()->OnUpdate);
  world.Step();
  EXPECT_EQ(a.calls, 0);
  UpdateScheduler::AddUpdate(b.cb());
  EXPECT_TRUE(UpdateScheduler::postHook()->OnUpdate);
  world.Step();
  EXPECT_EQ(b.calls, 1);
  // Removing what is not registered changes nothing, twice over.
  UpdateScheduler::RemoveUpdate(a.cb());
  UpdateScheduler::RemoveUpdate(a.cb());
  world.Step();
  EXPECT_EQ(b.calls, 2);
}

TEST_F(SchedulerTest, NullCallbackIsDroppedAtItsFirstDispatch) {
  // Shares a list with the valid callback. The first step meets the null entry and drops it; the
  // second shows that the list still works.
  UpdateScheduler::AddUpdate(UpdateCallback());
  UpdateScheduler::AddUpdate(a.cb());
  world.Step();
  world.Step();
  EXPECT_EQ(a.calls, 2);
}

TEST_F(SchedulerTest, SelfRemovalDuringDispatchSkipsNobody) {
  UpdateScheduler::AddUpdate(a.cb());
  UpdateScheduler::AddUpdate(b.cb());
  UpdateScheduler::AddUpdate(c.cb());
  // This entry sits in the middle of the walk C, B, A. If the removal shifted entries under the
  // walk, A would be missing or C would be called twice.
  b.during = [&] { UpdateScheduler::RemoveUpdate(b.cb()); };
  world.Step();
  EXPECT_EQ(log, (Log{"C", "B", "A"}));
  log.clear();
  world.Step();
  EXPECT_EQ(log, (Log{"C", "A"}));
}

TEST_F(SchedulerTest, RegistrationDuringDispatchRunsFromTheNextFrame) {
  UpdateScheduler::AddUpdate(a.cb());
  a.during = [&] {
    // Only on the first call, since a second registration would make B run twice a frame. Being
    // newest, B belongs ahead of A, which the walk has already reached.
    if (a.calls == 1) UpdateScheduler::AddUpdate(b.cb());
  };
  world.Step();
  EXPECT_EQ(log, (Log{"A"}));
  log.clear();
  world.Step();
  EXPECT_EQ(log, (Log{"B", "A"}));
}

TEST_F(SchedulerTest, HigherOrderNodeMadeDuringDispatchIsReachedInTheSameFrame) {
  UpdateScheduler::AddUpdate(a.cb());
  a.during = [&] {
    // The walk climbs through the orders: a node at 10 is still ahead of the current one, a node
    // at -5 is already behind it.
    if (a.calls == 1) {
      UpdateScheduler::AddOrderedUpdate(b.cb(), 10);
      UpdateScheduler::AddOrderedUpdate(c.cb(), -5);  // lower: next frame
    }
  };
  world.Step();
  EXPECT_EQ(log, (Log{"A", "B"}));
  log.clear();
  world.Step();
  EXPECT_EQ(log, (Log{"C", "A", "B"}));
}

TEST_F(SchedulerTest, RemovingEntriesNotYetReachedIsSafe) {
  // Beyond what the game does: a callback removes several others and empties its own node.
  UpdateScheduler::AddUpdate(a.cb());
  UpdateScheduler::AddUpdate(b.cb());
  UpdateScheduler::AddUpdate(c.cb());
  UpdateScheduler::AddOrderedUpdate(d.cb(), 1);
  // C runs first, removes the two entries still to come and then itself, so its node empties while
  // the walk stands in it. The walk must still find the way to D's node.
  c.during = [&] {
    UpdateScheduler::RemoveUpdate(a.cb());
    UpdateScheduler::RemoveUpdate(b.cb());
    UpdateScheduler::RemoveUpdate(c.cb());
  };
  world.Step();
  EXPECT_EQ(log, (Log{"C", "D"}));
}

TEST_F(SchedulerTest, NodePoolHoldsAtMostEight) {
  std::vector<Probe> probes(12, Probe{"P", &log});
  // Each order gets a node of its own, so twelve are in use. Emptying them all fills the pool to
  // eight and the other four are not kept; the next registration takes one back out.
  for (int i = 0; i < 12; ++i) UpdateScheduler::AddOrderedUpdate(probes[std::size_t(i)].cb(), i);
  EXPECT_EQ(UpdateScheduler::nodePoolCount(), 0);
  for (int i = 0; i < 12; ++i) UpdateScheduler::RemoveOrderedUpdate(probes[std::size_t(i)].cb(), i);
  EXPECT_EQ(UpdateScheduler::nodePoolCount(), 8);
  UpdateScheduler::AddUpdate(a.cb());
  EXPECT_EQ(UpdateScheduler::nodePoolCount(), 7);
}

TEST_F(SchedulerTest, ACallbackThatThrowsLeavesTheSchedulerWhole) {
  // Nine nodes in use, so that the thrower's node, removed last, finds the spare pool full and is
  // freed (the sanitizer build reports it if it is kept as "being walked" and lost).
  std::vector<Probe> probes(8, Probe{"P", &log});
  a.during = [] { throw std::runtime_error("callback failed"); };
  UpdateScheduler::AddUpdate(a.cb());
  for (int i = 0; i < 8; ++i) UpdateScheduler::AddOrderedUpdate(probes[std::size_t(i)].cb(), i + 1);
  // Called directly, so the exception comes straight out of the dispatcher. A has the lowest
  // order, so the walk breaks off in the first node, before any of the eight others is reached.
  EXPECT_THROW(UpdateScheduler::postHook()->OnUpdate(), std::runtime_error);
  for (int i = 0; i < 8; ++i) UpdateScheduler::RemoveOrderedUpdate(probes[std::size_t(i)].cb(), i + 1);
  EXPECT_EQ(UpdateScheduler::nodePoolCount(), 8);
  UpdateScheduler::RemoveUpdate(a.cb());
  EXPECT_EQ(UpdateScheduler::nodePoolCount(), 8);
  // Later walks are unaffected.
  UpdateScheduler::AddUpdate(b.cb());
  world.Step();
  EXPECT_EQ(b.calls, 1);
}

TEST_F(SchedulerTest, HiddenObjectIsMadeOnceAndSurvivesSceneChanges) {
  UpdateScheduler::AddUpdate(a.cb());
  platform::GameObject* hidden = scene().Find("OrderedUpdate");
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(hidden->GetComponent<OrderedUpdatePreCallback>(), UpdateScheduler::preHook());
  // The hooks live on this object. If it went with the scene, A would stay registered but no
  // longer be called.
  scene().Unload();
  EXPECT_EQ(scene().Find("OrderedUpdate"), hidden);
  world.Step();
  EXPECT_EQ(a.calls, 1);
}

TEST_F(SchedulerTest, DispatchOfAThousandCallbacksAllocatesNothing) {
  // Used instead of Probe, whose log grows with each call and could allocate during the measured
  // dispatch.
  struct Counter {
    int n = 0;
    void Tick() { ++n; }
  };
  std::vector<Counter> counters(1000);
  for (auto& k : counters) UpdateScheduler::AddUpdate(UpdateCallback::Of<&Counter::Tick>(&k));
  world.Step();  // warm-up
  long allocations;
  {
    allocation_counter::Scope scope;
    UpdateScheduler::postHook()->OnUpdate();
    allocations = scope.allocations();
  }
  EXPECT_EQ(allocations, 0);
  // One call from the warm-up and one from the measured dispatch. The first callback registered is
  // the last to run, so the walk went through to the end.
  EXPECT_EQ(counters[0].n, 2);
}

}  // namespace
