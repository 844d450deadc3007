// Whole frames of the game scene while the autoplay player runs the shipped levels: time per
// frame and heap allocations per frame, headless, at a fixed 1/60 s frame and a fixed seed.
// The first level's title and first seconds are played before measuring, so that tweens and
// contact lists have reached their working sizes. What still allocates is event work, not the
// frame itself: pools making copies as they grow (and again after trimming), level rebuilds,
// the save writes of banked coins and the routine of each fireball thrown at the boss.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/autoplay_bot.h"
#include "app/game_scene.h"
#include "core/update_scheduler.h"
#include "platform/world.h"

#include "support/allocation_counter.h"
#include "support/temp_folder.h"

namespace {
// Benchmarks count every allocation.
const bool gCountAll = (allocation_counter::counting = true);

struct Game {
  TempFolder saves;
  std::unique_ptr<platform::World> world;
  std::unique_ptr<app::GameScene> scene;
  std::unique_ptr<app::AutoplayBot> bot;

  Game() {
    platform::WorldOptions options;
    options.seed = 7;
    options.saveFolder = saves.str();
    options.silentAudio = true;
    world = std::make_unique<platform::World>(options);
    scene = app::BuildGameScene(*world);
    bot = std::make_unique<app::AutoplayBot>(*world, *scene, app::BotOptions{});
    world->input().SetSource(bot.get());
    world->Load();
  }
  ~Game() {
    world.reset();
    scene.reset();
    UpdateScheduler::Shutdown();
  }
};

void BM_GameFrame(benchmark::State& state) {
  Game game;
  for (int i = 0; i < 60 * 5; ++i) game.world->Step();
  const long before = allocation_counter::count;
  long frames = 0;
  for (auto _ : state) {
    game.world->Step();
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocation_counter::count - before) / static_cast<double>(frames);
  state.counters["empty_hand_outs"] = game.scene->EmptyHandOuts();
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond)->Iterations(60 * 60 * 3);

}  // namespace

BENCHMARK_MAIN();
