// Whole frames of the game scene, headless, at a fixed 1/60 s frame and a fixed seed: the time of
// each frame and the heap allocations in it, reported per phase of a level as percentiles.
//
// Loads:
//   natural  the autoplay player over the shipped levels;
//   boss     a short level whose two assistant gates give both assistants before the boss;
//   stress   the fastest fire rate, the triple volley and both assistants over a long track full
//            of targets (the heaviest load the rules allow), then the boss.
// Each load plays one level first as a warm-up (the first build, pools and lists reaching their
// working sizes); the table covers the levels after it. A level's phases:
//   title    the title waits for its tap;
//   run      the character runs;
//   goal     from the goal contact until the boss starts its jump (the walk to the middle);
//   boss     the boss phase, until the result panel shows;
//   rebuild  from the result panel until the frame that lays out the next level, inclusive.
// Then the cost of fireballs in flight: frame time while a fixed number fly over an empty track.
//
// Options: --levels N (natural load), --quick (fewer levels everywhere), --trace-allocations
// (prints the call stacks of the allocations made after the warm-up, most frequent first),
// --analytics-url URL (events delivered there while it plays, for example to an address that
// never answers: no frame may wait on it).
// --slow-sync MS (every sync of the save store takes MS milliseconds longer: a slow or stalled
// disk, which no frame may wait for).
#include <execinfo.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/modes/autoplay_bot.h"
#include "app/scene/game_scene.h"
#include "combat/ball_manager.h"
#include "combat/fire_balls.h"
#include "platform/pool.h"
#include "platform/save_store.h"
#include "platform/ui.h"
#include "platform/update_scheduler.h"
#include "platform/world.h"
#include "player/player_controller.h"

#define ALLOCATION_COUNTER_MALLOC  // Bullet and the C library allocate with malloc
#include "support/allocation_counter.h"
#include "support/level_json.h"
#include "support/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

enum Phase { kTitle, kRun, kGoal, kBoss, kRebuild, kPhases };
const char* const kPhaseNames[kPhases] = {"title", "run", "goal", "boss", "rebuild"};

struct Samples {
  std::vector<double> us;  // frame times, microseconds
  long maxAllocs = 0;      // most allocations in one frame
  long allocs = 0;

  void Add(double t, long a) {
    us.push_back(t);
    maxAllocs = std::max(maxAllocs, a);
    allocs += a;
  }
  double Percentile(double p) {
    if (us.empty()) return 0;
    std::sort(us.begin(), us.end());
    const std::size_t i = std::min(us.size() - 1, std::size_t(p * double(us.size())));
    return us[i];
  }
  double Mean() const {
    double s = 0;
    for (double t : us) s += t;
    return us.empty() ? 0 : s / double(us.size());
  }
};

// ---- allocation tracer -------------------------------------------------------------------------

constexpr int kTraceDepth = 14;
struct Trace {
  void* frames[kTraceDepth];
  int depth;
  bool operator<(const Trace& o) const {
    if (depth != o.depth) return depth < o.depth;
    return std::memcmp(frames, o.frames, sizeof(void*) * std::size_t(depth)) < 0;
  }
};
std::map<Trace, long>* gTraces = nullptr;  // the bench's own; the game never sees it

void RecordAllocation(std::size_t) {
  Trace t{};
  t.depth = backtrace(t.frames, kTraceDepth);
  ++(*gTraces)[t];
}

void PrintTraces() {
  std::vector<std::pair<long, Trace>> sorted;
  for (const auto& [t, n] : *gTraces) sorted.emplace_back(n, t);
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::printf("\nallocations after the warm-up, by call stack (%zu stacks)\n", sorted.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    Trace& t = sorted[i].second;
    std::printf("-- %ld allocations\n", sorted[i].first);
    char** names = backtrace_symbols(t.frames, t.depth);
    for (int f = 2; f < t.depth; ++f) std::printf("   %s\n", names[f]);
    std::free(names);
  }
}

// ---- the game --------------------------------------------------------------------------------

std::string gAnalyticsUrl;
std::chrono::milliseconds gSyncDelay{0};  // --slow-sync
constexpr double kFrameBudgetUs = 333;    // the goal for any frame of the natural load

struct Game {
  TempFolder saves, assets;
  std::unique_ptr<platform::World> world;
  std::unique_ptr<app::GameScene> scene;
  std::unique_ptr<app::AutoplayBot> bot;

  // levelJson: one level record played 30 times over; empty: the shipped levels.
  explicit Game(const std::string& levelJson, bool withBot = true) {
    platform::WorldOptions options;
    if (!levelJson.empty()) {
      std::string file = "{\"levelList\": [";
      for (int i = 0; i < 30; ++i) file += (i ? "," : "") + levelJson;
      file += "]}";
      std::filesystem::create_directories(assets.path() / "LevelData");
      TempFolder::Write(assets.path() / "LevelData" / "LevelDataA.json", file);
      options.assetFolder = assets.str();
    }
    options.seed = 7;
    options.saveFolder = saves.str();
    options.silentAudio = true;
    options.analyticsUrl = gAnalyticsUrl;
    options.saveSyncDelay = gSyncDelay;
    world = std::make_unique<platform::World>(options);
    scene = app::BuildGameScene(*world);
    if (withBot) {
      bot = std::make_unique<app::AutoplayBot>(*world, *scene, app::BotOptions{});
      world->input().SetSource(bot.get());
    }
    world->Load();
  }
  ~Game() {
    world.reset();
    scene.reset();
  }
  PlayerController& player() { return *scene->player; }
  bool ResultShows() const { return scene->completePanel->activeSelf() || scene->failPanel->activeSelf(); }
};

// Steps one frame and measures it.
struct Measured {
  double us;
  long allocs;
  bool blocked;    // the game thread gave up the processor in the frame: it waited for something
  bool preempted;  // the processor was taken from it (other work on a busy machine)
  bool pagedIn;    // it waited for memory to be read back from the disk (a major page fault)
  bool faulted;    // it touched memory for the first time (a minor page fault)
};
// The game thread's voluntary context switches so far: a wait on a lock, a sleep or a disk. A
// switch forced by a busy machine is involuntary and not counted here.
struct Switches {
  long voluntary, forced, pageIns, pageFaults;
};
Switches ContextSwitches() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return {u.ru_nvcsw, u.ru_nivcsw, u.ru_majflt, u.ru_minflt};
}
Measured Step(platform::World& world) {
  const bool watch = gSyncDelay.count() > 0;
  const Switches before = watch ? ContextSwitches() : Switches{};
  const long allocsBefore = allocation_counter::count;
  const auto t0 = Clock::now();
  world.Step();
  const auto t1 = Clock::now();
  const Switches after = watch ? ContextSwitches() : Switches{};
  return {std::chrono::duration<double, std::micro>(t1 - t0).count(),
          allocation_counter::count - allocsBefore,
          after.voluntary != before.voluntary,
          after.forced != before.forced,
          after.pageIns != before.pageIns,
          after.pageFaults != before.pageFaults};
}

struct LoadReport {
  Samples phases[kPhases];
  Samples warmUp;
  int levels = 0;
  double seconds = 0;  // wall-clock time of the measured frames
  long frames = 0;
  long blocked = 0;  // measured frames in which the game thread waited (--slow-sync)
  long blockedIn[kPhases] = {};
  double blockedMaxUs = 0;
  long blockedPagedIn = 0;                       // of those, frames with a major page fault
  long blockedFaulted = 0;                       // and with a minor one: it may wait for the memory map's lock
  long overBudget = 0, overBudgetPreempted = 0;  // measured frames over kFrameBudgetUs (--slow-sync)
};

// Plays warm-up plus `levels` levels; every frame after the warm-up level goes to its phase.
LoadReport Play(Game& g, int levels) {
  LoadReport r;
  Phase phase = kTitle;
  int ended = 0;  // levels whose result has shown
  bool traced = false;
  const long frameLimit = long(levels + 1) * 60 * 240;
  for (long f = 0; f < frameLimit; ++f) {
    const bool measuring = ended >= 1;
    if (measuring && gTraces && !traced) {
      allocation_counter::onAllocation = RecordAllocation;
      traced = true;
    }
    const float stageZ = g.scene->stage->position().z;
    const Measured m = Step(*g.world);
    PlayerController& p = g.player();
    // The phase this frame ended in.
    const bool result = g.ResultShows();
    if (phase == kRebuild) {
      // Stays until the next level is laid out: the track root jumps back to its distance.
      if (!result && g.scene->stage->position().z > stageZ + 1.0f) {
        (measuring ? r.phases[kRebuild] : r.warmUp).Add(m.us, m.allocs);
        phase = kTitle;
        if (ended > levels) break;
        continue;
      }
    } else if (result) {
      phase = kRebuild;
      ++ended;
    } else if (p.isGoal) {
      if (phase != kGoal && phase != kBoss) phase = kGoal;
      else if (phase == kGoal && p.isControl) phase = kBoss;
    } else if (p.isControl) {
      phase = kRun;
    } else {
      phase = kTitle;
    }
    // The frame that showed the first result still belongs to the warm-up.
    if (measuring) {
      r.phases[phase].Add(m.us, m.allocs);
      r.seconds += m.us * 1e-6;
      ++r.frames;
      r.blocked += m.blocked;
      if (m.blocked)
        ++r.blockedIn[phase], r.blockedMaxUs = std::max(r.blockedMaxUs, m.us), r.blockedPagedIn += m.pagedIn,
                              r.blockedFaulted += m.faulted;
      if (m.us > kFrameBudgetUs) ++r.overBudget, r.overBudgetPreempted += m.preempted;
    } else {
      r.warmUp.Add(m.us, m.allocs);
    }
  }
  allocation_counter::onAllocation = nullptr;
  r.levels = ended - 1;
  return r;
}

void PrintLoad(const char* name, LoadReport& r) {
  std::printf("\n%s: %d levels after a warm-up level, %ld frames, %.0fx real time\n", name, r.levels, r.frames,
              r.frames / 60.0 / std::max(r.seconds, 1e-9));
  std::printf("  %-8s %8s %9s %9s %9s %9s %9s %11s %11s\n", "phase", "frames", "mean us", "p50 us", "p99 us",
              "p99.9 us", "max us", "max allocs", "allocs");
  Samples all;
  for (int i = 0; i < kPhases; ++i) {
    Samples& s = r.phases[i];
    for (double t : s.us) all.us.push_back(t);
    all.maxAllocs = std::max(all.maxAllocs, s.maxAllocs);
    all.allocs += s.allocs;
    if (s.us.empty()) continue;
    std::printf("  %-8s %8zu %9.1f %9.1f %9.1f %9.1f %9.1f %11ld %11ld\n", kPhaseNames[i], s.us.size(), s.Mean(),
                s.Percentile(0.5), s.Percentile(0.99), s.Percentile(0.999), s.Percentile(1.0), s.maxAllocs, s.allocs);
  }
  std::printf("  %-8s %8zu %9.1f %9.1f %9.1f %9.1f %9.1f %11ld %11ld\n", "all", all.us.size(), all.Mean(),
              all.Percentile(0.5), all.Percentile(0.99), all.Percentile(0.999), all.Percentile(1.0), all.maxAllocs,
              all.allocs);
  if (gSyncDelay.count() > 0)
    std::printf(
        "  frames in which the game thread waited (a voluntary context switch): %ld of %ld; over %.0f us: "
        "%ld, of which %ld preempted by other work\n",
        r.blocked, r.frames, kFrameBudgetUs, r.overBudget, r.overBudgetPreempted);
  if (r.blocked > 0) {
    std::printf(
        "  the frames that waited: longest %.1f us, %ld with a major page fault, %ld with a minor one; by phase:",
        r.blockedMaxUs, r.blockedPagedIn, r.blockedFaulted);
    for (int i = 0; i < kPhases; ++i)
      if (r.blockedIn[i]) std::printf(" %s %ld", kPhaseNames[i], r.blockedIn[i]);
    std::printf("\n");
  }
  Samples& w = r.warmUp;
  std::printf("  %-8s %8zu %9.1f %9.1f %9.1f %9.1f %9.1f %11ld %11ld\n", "warm-up", w.us.size(), w.Mean(),
              w.Percentile(0.5), w.Percentile(0.99), w.Percentile(0.999), w.Percentile(1.0), w.maxAllocs, w.allocs);
}

// ---- levels ----------------------------------------------------------------------------------

// Both assistant gates early, a few targets, then the boss at the natural fire rate.
std::string BossLevel() {
  using level_json::Prop;
  std::vector<std::string> props{Prop(36, 0, 8, 0), Prop(36, 0, 14, 0)};
  for (float z = 20; z < 50; z += 6)
    for (const std::string& p : {Prop(51, -1.2f, z, 1), Prop(50, -1.2f, z, 3), Prop(103, 1.2f, z + 3, 0)})
      props.push_back(p);
  return level_json::Level(60, 30, props);
}

// ---- fireballs in flight ---------------------------------------------------------------------

// Frame time with `count` straight fireballs always in flight over a track with nothing on it,
// the character waiting at the title. Retired fireballs are thrown again between frames, spread
// along their path so that about the same number retire every frame.
Samples InFlight(int count, int frames) {
  Game g("{\"distance\": 60, \"goal\": 30, \"propList\": []}", false);
  for (int i = 0; i < 60; ++i) g.world->Step();
  PlayerController& p = g.player();
  p.fireSpeed = 2;
  p.fireDis = 10;
  Pool* pools[3] = {&p.fireBalls->pool(0), &p.fireBalls->pool(1), &p.fireBalls->pool(2)};
  const float start = p.shotPoint[p.type]->position().z;
  long thrown = 0;
  auto topUp = [&] {
    int active = 0;
    for (Pool* pool : pools)
      for (const auto& h : pool->pooledObjectList) active += h && h->activeSelf();
    for (; active < count; ++active, ++thrown) {
      Pool* pool = pools[thrown % 3];
      platform::GameObject* ball = pool->GetInstance();
      if (!ball) break;
      p.LaunchBall(ball->transform(), *p.shotPoint[p.type], p.lastBall);
      // Spread along the path: a fixed stride through the range.
      const float along = float((thrown * 37) % 100) / 100.0f * (p.fireDis - start - 0.5f);
      platform::Vec3 pos = ball->transform().position();
      pos.z += along;
      ball->transform().SetPosition(pos);
    }
  };
  for (int i = 0; i < 120; ++i) {
    topUp();
    g.world->Step();
  }
  Samples s;
  for (int i = 0; i < frames; ++i) {
    topUp();
    const Measured m = Step(*g.world);
    s.Add(m.us, m.allocs);
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  int naturalLevels = 30, bossLevels = 10, stressLevels = 5, flightFrames = 1200;
  bool trace = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--levels") && i + 1 < argc) naturalLevels = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--quick")) naturalLevels = 5, bossLevels = 3, stressLevels = 2, flightFrames = 300;
    else if (!std::strcmp(argv[i], "--trace-allocations")) trace = true;
    else if (!std::strcmp(argv[i], "--analytics-url") && i + 1 < argc) gAnalyticsUrl = argv[++i];
    else if (!std::strcmp(argv[i], "--slow-sync") && i + 1 < argc)
      gSyncDelay = std::chrono::milliseconds(std::atoi(argv[++i]));
    else {
      std::fprintf(stderr,
                   "usage: %s [--levels N] [--quick] [--trace-allocations] [--analytics-url URL] [--slow-sync MS]\n",
                   argv[0]);
      return 2;
    }
  }
  std::map<Trace, long> traces;
  if (trace) {
    void* warm[1];
    backtrace(warm, 1);  // loads the unwinder before anything is counted
    gTraces = &traces;
  }
  allocation_counter::counting = true;
  if (gSyncDelay.count() > 0)
    std::printf("slowed sync: every sync of the save store takes %lld ms longer\n", (long long)gSyncDelay.count());

  {
    const auto t0 = Clock::now();
    Game g("");
    const auto t1 = Clock::now();
    g.world->Step();
    const auto t2 = Clock::now();
    std::printf("time to first frame: %.1f ms (scene built and loaded %.1f ms, first frame %.1f ms)\n",
                std::chrono::duration<double, std::milli>(t2 - t0).count(),
                std::chrono::duration<double, std::milli>(t1 - t0).count(),
                std::chrono::duration<double, std::milli>(t2 - t1).count());
    LoadReport r = Play(g, naturalLevels);
    PrintLoad("natural autoplay", r);
  }
  {
    Game g(BossLevel());
    LoadReport r = Play(g, bossLevels);
    PrintLoad("boss phase with both assistants", r);
  }
  {
    Game g(level_json::StressLevel());
    LoadReport r = Play(g, stressLevels);
    PrintLoad("stress: fastest fire rate, triple volley, both assistants", r);
  }

  std::printf("\nfireballs in flight (empty track, %d frames each)\n", flightFrames);
  std::printf("  %9s %9s %9s %9s %9s %11s\n", "in flight", "mean us", "p50 us", "p99 us", "max us", "max allocs");
  const int counts[] = {100, 300, 700, 1500};
  double mean[4] = {};
  for (int i = 0; i < 4; ++i) {
    Samples s = InFlight(counts[i], flightFrames);
    mean[i] = s.Mean();
    std::printf("  %9d %9.1f %9.1f %9.1f %9.1f %11ld\n", counts[i], s.Mean(), s.Percentile(0.5), s.Percentile(0.99),
                s.Percentile(1.0), s.maxAllocs);
  }
  std::printf("  cost per fireball in flight: %.3f us (mean frame, 100 to 1500)\n", (mean[3] - mean[0]) / 1400.0);

  if (trace) {
    allocation_counter::counting = false;
    PrintTraces();
  }
  return 0;
}
