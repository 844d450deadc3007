#include "platform/update_scheduler.h"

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

struct Probe {
  Probe(std::string n, Log* l) : name(std::move(n)), log(l) {}
  std::string name;
  Log* log;
  int calls = 0;
  std::function<void()> during;  // extra work done inside the call
  void Tick() {
    ++calls;
    log->push_back(name);
    if (during) during();
  }
  UpdateCallback cb() { return UpdateCallback::Of<&Probe::Tick>(this); }
};

class SchedulerTest : public WorldTest {
 protected:
  void SetUp() override { world.Load(); }
  UpdateScheduler& scheduler() { return world.scheduler(); }
  Log log;
  Probe a{"A", &log}, b{"B", &log}, c{"C", &log}, d{"D", &log};
};

TEST_F(SchedulerTest, SameOrderRunsNewestFirst) {
  scheduler().AddUpdate(a.cb());
  scheduler().AddUpdate(b.cb());
  scheduler().AddUpdate(c.cb());
  world.Step();
  EXPECT_EQ(log, (Log{"C", "B", "A"}));
}

// Room reserved for a crowd that registers later: registering it allocates nothing, also once
// the list has emptied and its node has gone back to the pool.
TEST_F(SchedulerTest, ReservedUpdatesRegisterWithoutAllocating) {
  std::vector<Probe> crowd;
  crowd.reserve(64);
  for (int i = 0; i < 64; ++i) crowd.emplace_back("p", &log);
  scheduler().AddUpdate(a.cb());
  scheduler().ReserveUpdates(64);
  for (int round = 0; round < 2; ++round) {
    long allocations;
    {
      allocation_counter::Scope scope;
      for (Probe& p : crowd) scheduler().AddUpdate(p.cb());
      allocations = scope.allocations();
    }
    EXPECT_EQ(allocations, 0) << "round " << round;
    world.Step();
    EXPECT_EQ(crowd.back().calls, round + 1);
    for (Probe& p : crowd) scheduler().RemoveUpdate(p.cb());
    scheduler().RemoveUpdate(a.cb());  // the list empties: its node is recycled
  }
}

TEST_F(SchedulerTest, DuplicatesAreCalledTwiceAndRemovedOneAtATime) {
  scheduler().AddUpdate(a.cb());
  scheduler().AddUpdate(a.cb());
  world.Step();
  EXPECT_EQ(a.calls, 2);
  scheduler().RemoveUpdate(a.cb());
  world.Step();
  EXPECT_EQ(a.calls, 3);
}

TEST_F(SchedulerTest, CallbacksCompareByObjectAndMethod) {
  EXPECT_EQ(a.cb(), a.cb());
  EXPECT_FALSE(a.cb() == b.cb());
  EXPECT_FALSE(UpdateCallback() == a.cb());
}

TEST_F(SchedulerTest, PreAndPostChainsAreSeparate) {
  scheduler().AddOrderedUpdate(a.cb(), 0);
  scheduler().AddOrderedUpdate(b.cb(), -1);
  scheduler().AddPreUpdate(c.cb());  // -2000
  scheduler().AddOrderedUpdate(d.cb(), 5);
  world.Step();
  EXPECT_EQ(log, (Log{"C", "B", "A", "D"}));
  ASSERT_NE(scheduler().preHook(), nullptr);
  EXPECT_TRUE(scheduler().preHook()->OnUpdate);
  EXPECT_TRUE(scheduler().postHook()->OnUpdate);

  // A removal must name the same order: RemoveUpdate does not reach the pre chain.
  scheduler().RemoveUpdate(c.cb());
  log.clear();
  world.Step();
  EXPECT_EQ(log, (Log{"C", "B", "A", "D"}));
}

TEST_F(SchedulerTest, PhasesRunAtTheirPlaceInTheFrame) {
  scheduler().AddPhysicsUpdate(a.cb());
  scheduler().AddAfterUpdate(b.cb());
  scheduler().AddUpdate(c.cb());
  world.Step(0.02f);  // exactly one fixed step
  EXPECT_EQ(log, (Log{"A", "C", "B"}));
}

TEST_F(SchedulerTest, RemovingTheLastCallbackClearsTheSlotAndANewOneInstallsADispatcher) {
  scheduler().AddUpdate(a.cb());
  scheduler().RemoveUpdate(a.cb());
  EXPECT_FALSE(scheduler().postHook()->OnUpdate);
  world.Step();
  EXPECT_EQ(a.calls, 0);
  scheduler().AddUpdate(b.cb());
  EXPECT_TRUE(scheduler().postHook()->OnUpdate);
  world.Step();
  EXPECT_EQ(b.calls, 1);
  // Removing what is not registered changes nothing, twice over.
  scheduler().RemoveUpdate(a.cb());
  scheduler().RemoveUpdate(a.cb());
  world.Step();
  EXPECT_EQ(b.calls, 2);
}

TEST_F(SchedulerTest, NullCallbackIsDroppedAtItsFirstDispatch) {
  scheduler().AddUpdate(UpdateCallback());
  scheduler().AddUpdate(a.cb());
  world.Step();
  world.Step();
  EXPECT_EQ(a.calls, 2);
}

TEST_F(SchedulerTest, SelfRemovalDuringDispatchSkipsNobody) {
  scheduler().AddUpdate(a.cb());
  scheduler().AddUpdate(b.cb());
  scheduler().AddUpdate(c.cb());
  b.during = [&] { scheduler().RemoveUpdate(b.cb()); };
  world.Step();
  EXPECT_EQ(log, (Log{"C", "B", "A"}));
  log.clear();
  world.Step();
  EXPECT_EQ(log, (Log{"C", "A"}));
}

TEST_F(SchedulerTest, RegistrationDuringDispatchRunsFromTheNextFrame) {
  scheduler().AddUpdate(a.cb());
  a.during = [&] {
    if (a.calls == 1) scheduler().AddUpdate(b.cb());
  };
  world.Step();
  EXPECT_EQ(log, (Log{"A"}));
  log.clear();
  world.Step();
  EXPECT_EQ(log, (Log{"B", "A"}));
}

TEST_F(SchedulerTest, HigherOrderNodeMadeDuringDispatchIsReachedInTheSameFrame) {
  scheduler().AddUpdate(a.cb());
  a.during = [&] {
    if (a.calls == 1) {
      scheduler().AddOrderedUpdate(b.cb(), 10);
      scheduler().AddOrderedUpdate(c.cb(), -5);  // lower: next frame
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
  scheduler().AddUpdate(a.cb());
  scheduler().AddUpdate(b.cb());
  scheduler().AddUpdate(c.cb());
  scheduler().AddOrderedUpdate(d.cb(), 1);
  c.during = [&] {
    scheduler().RemoveUpdate(a.cb());
    scheduler().RemoveUpdate(b.cb());
    scheduler().RemoveUpdate(c.cb());
  };
  world.Step();
  EXPECT_EQ(log, (Log{"C", "D"}));
}

TEST_F(SchedulerTest, NodePoolHoldsAtMostEight) {
  std::vector<Probe> probes(12, Probe{"P", &log});
  for (int i = 0; i < 12; ++i) scheduler().AddOrderedUpdate(probes[std::size_t(i)].cb(), i);
  EXPECT_EQ(scheduler().nodePoolCount(), 0);
  for (int i = 0; i < 12; ++i) scheduler().RemoveOrderedUpdate(probes[std::size_t(i)].cb(), i);
  EXPECT_EQ(scheduler().nodePoolCount(), 8);
  scheduler().AddUpdate(a.cb());
  EXPECT_EQ(scheduler().nodePoolCount(), 7);
}

TEST_F(SchedulerTest, ACallbackThatThrowsLeavesTheSchedulerWhole) {
  // Nine nodes in use, so that the thrower's node, removed last, finds the spare pool full and is
  // freed (the sanitizer build reports it if it is kept as "being walked" and lost).
  std::vector<Probe> probes(8, Probe{"P", &log});
  a.during = [] { throw std::runtime_error("callback failed"); };
  scheduler().AddUpdate(a.cb());
  for (int i = 0; i < 8; ++i) scheduler().AddOrderedUpdate(probes[std::size_t(i)].cb(), i + 1);
  EXPECT_THROW(scheduler().postHook()->OnUpdate(), std::runtime_error);
  for (int i = 0; i < 8; ++i) scheduler().RemoveOrderedUpdate(probes[std::size_t(i)].cb(), i + 1);
  EXPECT_EQ(scheduler().nodePoolCount(), 8);
  scheduler().RemoveUpdate(a.cb());
  EXPECT_EQ(scheduler().nodePoolCount(), 8);
  // Later walks are unaffected.
  scheduler().AddUpdate(b.cb());
  world.Step();
  EXPECT_EQ(b.calls, 1);
}

TEST_F(SchedulerTest, HiddenObjectIsMadeOnceAndSurvivesSceneChanges) {
  scheduler().AddUpdate(a.cb());
  platform::GameObject* hidden = scene().Find("OrderedUpdate");
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(hidden->GetComponent<OrderedUpdatePreCallback>(), scheduler().preHook());
  scene().Unload();
  EXPECT_EQ(scene().Find("OrderedUpdate"), hidden);
  world.Step();
  EXPECT_EQ(a.calls, 1);
}

// Each world has its own scheduler: two worlds alive at once share no registration, no hook and
// no spare node.
TEST(SchedulerOfEachWorld, TwoWorldsAtOnceRunOnlyTheirOwnCallbacks) {
  Log log;
  Probe a{"A", &log}, b{"B", &log};
  platform::World first, second;
  first.Load();
  second.Load();
  first.scheduler().AddUpdate(a.cb());
  second.scheduler().AddUpdate(b.cb());
  ASSERT_NE(first.scene().Find("OrderedUpdate"), nullptr);
  ASSERT_NE(second.scene().Find("OrderedUpdate"), nullptr);
  EXPECT_NE(first.scheduler().postHook(), second.scheduler().postHook());
  first.Step();
  EXPECT_EQ(log, (Log{"A"}));
  log.clear();
  second.Step();
  EXPECT_EQ(log, (Log{"B"}));

  // A removal in one world leaves the other's registrations alone.
  second.scheduler().RemoveUpdate(a.cb());
  first.scheduler().RemoveUpdate(b.cb());
  log.clear();
  first.Step();
  second.Step();
  EXPECT_EQ(log, (Log{"A", "B"}));
  first.scheduler().AddOrderedUpdate(b.cb(), 4);
  first.scheduler().RemoveOrderedUpdate(b.cb(), 4);
  first.scheduler().RemoveUpdate(a.cb());
  EXPECT_FALSE(first.scheduler().postHook()->OnUpdate);
  EXPECT_TRUE(second.scheduler().postHook()->OnUpdate);
  EXPECT_EQ(first.scheduler().nodePoolCount(), 2);
  EXPECT_EQ(second.scheduler().nodePoolCount(), 0);
}

// A world made after another has ended starts with nothing: what the first left registered, and
// its spare nodes, went with it (the sanitizer build reports any node not freed).
TEST(SchedulerOfEachWorld, AWorldAfterAnotherStartsWithNothingRegistered) {
  Log log;
  Probe a{"A", &log}, b{"B", &log};
  {
    platform::World first;
    first.Load();
    first.scheduler().AddUpdate(a.cb());
    first.scheduler().AddOrderedUpdate(b.cb(), 3);
    first.scheduler().RemoveOrderedUpdate(b.cb(), 3);
    first.Step();
    EXPECT_EQ(first.scheduler().nodePoolCount(), 1);
  }
  platform::World second;
  second.Load();
  EXPECT_EQ(second.scene().Find("OrderedUpdate"), nullptr) << "made at the scheduler's first use";
  EXPECT_EQ(second.scheduler().nodePoolCount(), 0);
  EXPECT_FALSE(second.scheduler().postHook()->OnUpdate);
  second.scheduler().AddUpdate(b.cb());
  log.clear();
  second.Step();
  EXPECT_EQ(log, (Log{"B"}));
}

TEST_F(SchedulerTest, DispatchOfAThousandCallbacksAllocatesNothing) {
  struct Counter {
    int n = 0;
    void Tick() { ++n; }
  };
  std::vector<Counter> counters(1000);
  for (auto& k : counters) scheduler().AddUpdate(UpdateCallback::Of<&Counter::Tick>(&k));
  world.Step();  // warm-up
  long allocations;
  {
    allocation_counter::Scope scope;
    scheduler().postHook()->OnUpdate();
    allocations = scope.allocations();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(counters[0].n, 2);
}

}  // namespace
