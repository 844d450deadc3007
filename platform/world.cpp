#include "platform/world.h"

#include <algorithm>
#include <cstdlib>

#include "platform/analytics.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/effects.h"
#include "platform/physics.h"
#include "platform/recording_host.h"
#include "platform/save_store.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/update_scheduler.h"

namespace platform {

namespace {
// The user's data folder for the game: $XDG_DATA_HOME/blazerun, else ~/.local/share/blazerun.
std::string DefaultSaveFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/blazerun";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/blazerun";
  return "blazerun-data";
}
}  // namespace

World::World(const WorldOptions& options)
    : options_(options),
      random_(options.seed),
      resources_(options.assetFolder),
      host_(std::make_unique<RecordingHost>()) {
  if (options_.saveFolder.empty()) options_.saveFolder = DefaultSaveFolder();
  input_.SetScreenSize(options.screenWidth, options.screenHeight);
  tweens_ = std::make_unique<Tweens>(*this);
  physics_ = std::make_unique<Physics>(*this);
  animation_ = std::make_unique<Animation>(*this);
  effects_ = std::make_unique<Effects>(*this);
  audio_ = std::make_unique<Audio>(*this);
  ui_ = std::make_unique<Ui>(*this);
  SaveStoreOptions store;
  store.syncDelay = options_.saveSyncDelay;
  store.files = options_.saveFiles;
  saveStore_ = std::make_unique<SaveStore>(options_.saveFolder, store);
  AnalyticsSettings analytics;
  analytics.version = options_.gameVersion;
  analytics.delivery.url = options_.analyticsUrl;
  analytics_ = std::make_unique<Analytics>(options_.saveFolder, Analytics::kMaxLogBytes, std::move(analytics));
  scene_ = std::make_unique<Scene>(*this);
}

World::~World() {
  // The scene first: its components unregister from the scheduler as they go.
  scene_.reset();
}

void World::Load() {
  scene_->Load();
  effects_->PrepareStorage();  // before the first frame: effects switched on later find it made
}

UpdateScheduler& World::scheduler() {
  // While the scene is torn down scene_ is already null: a scheduler first used then makes no hooks.
  if (!scheduler_) scheduler_.reset(new UpdateScheduler(scene_.get()));
  return *scheduler_;
}

void World::AddFrameHook(FrameHook* hook, const Component* owner, int priority) {
  HookEntry e{hook, Handle<Component>(const_cast<Component*>(owner)), priority};
  // After every hook of the same priority: hooks of one priority run in the order they came.
  hooks_.InsertBefore(e, [priority](const HookEntry& h) { return priority < h.priority; });
}

void World::RemoveFrameHook(FrameHook* hook) {
  hooks_.RemoveIf([hook](const HookEntry& h) { return h.hook == hook; });
}

template <class F>
void World::RunHooks(F&& f) {
  hooks_.Walk([&f](const HookEntry& h) {
    Component* c = h.owner.get();
    if (c && c->isActiveAndEnabled()) f(*h.hook);
  });
}

void World::Step(float dt, float pausedFor) {
  dt = std::clamp(dt, 0.0f, kMaxFrameTime);
  ++frame_;
  deltaTime_ = dt;
  unscaledDeltaTime_ = dt + std::max(pausedFor, 0.0f);
  time_ += dt;
  unscaledTime_ += unscaledDeltaTime_;
  routines_.BeginFrame(frame_);

  // 1. Scene start.
  scene_->RunPendingStarts();

  // 2. Physics.
  physicsDebt_ += dt;
  int steps = 0;
  // A tiny epsilon keeps 0.02 worth of accumulated float frame time from missing a step.
  while (physicsDebt_ + 1e-9 >= kFixedStep && steps < kMaxFixedSteps) {
    physicsDebt_ -= kFixedStep;
    ++steps;
    RunHooks([](FrameHook& h) { h.OnFramePhysicsUpdate(); });
    physics_->Simulate(kFixedStep);
    physics_->DeliverContacts();
  }
  if (steps == kMaxFixedSteps) physicsDebt_ = std::min(physicsDebt_, double(kFixedStep));

  // 3. Input.
  input_.Sample(frame_);
  ui_->HandlePointer(input_);

  // 4. Update phase.
  RunHooks([](FrameHook& h) { h.OnFrameUpdate(); });

  // 5. Routines waiting for a frame or for seconds.
  routines_.ResumeFrameWaits(frame_, dt, unscaledDeltaTime_);

  // 6. Tweens and delayed calls, then the other timed services.
  tweens_->Advance(dt, unscaledDeltaTime_);
  animation_->Advance(dt);
  effects_->Advance(dt);
  audio_->Advance(dt);

  // 7. After-update phase.
  RunHooks([](FrameHook& h) { h.OnFrameAfterUpdate(); });

  // 8. Drawing.
  if (draw) draw(*this);

  // 9. End of frame.
  routines_.ResumeEndOfFrameWaits();
  scene_->FlushDestroys();
  saveStore_->CommitIfDue();
  analytics_->AtFrameEnd();
}

void World::Run(int frames, float dt) {
  for (int i = 0; i < frames; ++i) Step(dt);
}

}  // namespace platform
