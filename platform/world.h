// The runtime: one scene, its services and the frame loop.
//
// One frame (Step) runs these steps in this order:
//   1. scene start for components enabled since the previous frame
//   2. physics: fixed steps of 0.02 s while the accumulated time allows (at most 8 per frame);
//      each step runs the physics-phase frame hooks, advances the physics world, then delivers
//      the contacts of new overlaps
//   3. input is sampled; UI controls see the pointer
//   4. update phase: frame hooks in ascending priority (the scheduler's pre hook, then post hook)
//   5. routines waiting for a frame or for seconds resume
//   6. tweens and delayed calls advance; then animators, effects and sound advance
//   7. after-update phase: frame hooks in ascending priority
//   8. drawing (skipped headless)
//   9. routines waiting for the end of the frame resume; deferred destroys are carried out
// Frame time is never more than 1/3 s. Headless runs pass a fixed frame time (1/60 s).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/input.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/sweep_list.h"

class UpdateScheduler;

namespace platform {

class Tweens;
class Physics;
class Animation;
class Effects;
class Audio;
class Ui;
class SaveStore;
class SaveFiles;
class Analytics;

// A per-frame entry point of the host: the scheduler's two hook components implement it.
class FrameHook {
 public:
  virtual ~FrameHook() = default;
  virtual void OnFrameUpdate() {}
  virtual void OnFramePhysicsUpdate() {}
  virtual void OnFrameAfterUpdate() {}
};

struct WorldOptions {
  std::uint64_t seed = 1;
  int screenWidth = 1080;
  int screenHeight = 1920;
  // True when no audio device may be opened (tests, headless runs): the silent mixer keeps time.
  bool silentAudio = true;
  // Folder of the save files and the analytics log; empty: the user's data folder for the game.
  std::string saveFolder;
  // The save store's played slow disk and its file operations (SaveStoreOptions; null: the system's).
  std::chrono::microseconds saveSyncDelay{0};
  SaveFiles* saveFiles = nullptr;
  // Where analytics events are sent (empty: nowhere) and the game version in each record.
  std::string analyticsUrl;
  std::string gameVersion = "0";
  // Folder of the data assets; empty: BLAZE_ASSETS, else the one beside the executable (resources.h).
  std::string assetFolder;
};

class World {
 public:
  static constexpr float kFixedStep = 0.02f;
  static constexpr int kMaxFixedSteps = 8;
  static constexpr float kMaxFrameTime = 1.0f / 3.0f;
  static constexpr float kDefaultFrameTime = 1.0f / 60.0f;

  explicit World(const WorldOptions& options = {});
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  ~World();

  Scene& scene() { return *scene_; }
  Input& input() { return input_; }
  Random& random() { return random_; }
  RoutineRunner& routines() { return routines_; }
  // The machine's services: a recording host until a window run sets one that acts.
  Host& host() { return *host_; }
  void SetHost(std::unique_ptr<Host> host) { host_ = std::move(host); }
  Tweens& tweens() { return *tweens_; }
  Physics& physics() { return *physics_; }
  Animation& animation() { return *animation_; }
  Effects& effects() { return *effects_; }
  Audio& audio() { return *audio_; }
  Ui& ui() { return *ui_; }
  SaveStore& saveStore() { return *saveStore_; }
  Analytics& analytics() { return *analytics_; }
  // The ordered update scheduler of this world, made at the first call (its hidden object goes
  // into this world's scene) and gone with the world.
  UpdateScheduler& scheduler();
  const Resources& resources() const { return resources_; }
  const WorldOptions& options() const { return options_; }

  // Loads the scene (three waves) if it is not loaded yet.
  void Load();
  // Runs one frame of dt seconds (clamped to 1/3 s).
  void Step(float dt = kDefaultFrameTime) { Step(dt, 0.0f); }
  // The same, with `pausedFor` seconds of a debugging pause just ended: real-time (unscaled)
  // timers count them, scaled time does not.
  void Step(float dt, float pausedFor);
  // Runs n frames of dt seconds.
  void Run(int frames, float dt = kDefaultFrameTime);

  // Seconds of scaled time since the world began, and the current frame's time.
  double time() const { return time_; }
  double unscaledTime() const { return unscaledTime_; }
  float deltaTime() const { return deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  // Frames started so far; the first Step is frame 1.
  std::uint64_t frameCount() const { return frame_; }
  // The fixed step's length while physics hooks and contacts run.
  float fixedDeltaTime() const { return kFixedStep; }

  // Frame hooks run in ascending priority; the scheduler's pre hook uses -1, its post hook +1.
  void AddFrameHook(FrameHook* hook, const Component* owner, int priority);
  void RemoveFrameHook(FrameHook* hook);

  // Step 8; set by the renderer, empty headless.
  std::function<void(World&)> draw;

 private:
  struct HookEntry {
    FrameHook* hook = nullptr;
    Handle<Component> owner;
    int priority = 0;
    explicit operator bool() const { return hook != nullptr; }
  };
  template <class F>
  void RunHooks(F&& f);

  WorldOptions options_;
  Input input_;
  Random random_;
  Resources resources_;
  std::unique_ptr<Host> host_;
  std::unique_ptr<Tweens> tweens_;
  std::unique_ptr<Physics> physics_;
  std::unique_ptr<Animation> animation_;
  std::unique_ptr<Effects> effects_;
  std::unique_ptr<Audio> audio_;
  std::unique_ptr<Ui> ui_;
  std::unique_ptr<SaveStore> saveStore_;
  std::unique_ptr<Analytics> analytics_;
  RoutineRunner routines_;
  SweepList<HookEntry> hooks_;
  std::unique_ptr<UpdateScheduler> scheduler_;  // outlives the scene, whose components unregister
  std::unique_ptr<Scene> scene_;                // last: torn down before the services its components use
  double time_ = 0, unscaledTime_ = 0;
  float deltaTime_ = 0, unscaledDeltaTime_ = 0;
  double physicsDebt_ = 0;
  std::uint64_t frame_ = 0;
};

}  // namespace platform
