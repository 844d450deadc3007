// Animation: animators that drive one model through named states, with controllers as data.
//
// Implements:
//   - AnimatorController: states (length in seconds, looping), parameters (triggers and flags),
//     transitions from a state or from any state, on a trigger and/or flag values, optionally
//     only once the state has played to its end (exit time).
//   - Animator: fire a trigger (it stays set until a transition uses it), set a flag, play a
//     state at once at a normalised time, the current state and its normalised time.
//   - Animation::onTrigger: an observer told of every trigger fired in the world.
//   - A pose hook: models are built from simple shapes and posed procedurally per state.
// Transitions are instant (no blending) and checked once per Advance, after time has moved on:
// any-state transitions first, then those of the current state, each in the order given; the
// first that holds is taken, and at most one per Advance. An any-state transition without a
// trigger never re-enters the current state (it would restart it every frame).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene.h"
#include "platform/sweep_list.h"

namespace platform {

class World;

struct AnimatorController {
  struct State {
    std::string name;
    float length = 1.0f;  // seconds of one play-through
    bool loop = true;
  };
  struct Condition {
    std::string flag;
    bool value = true;
  };
  struct Transition {
    std::string from;  // empty: from any state
    std::string to;
    std::string trigger;  // empty: no trigger needed; otherwise consumed when taken
    std::vector<Condition> conditions;
    bool hasExitTime = false;  // only once `from` has played to its exit time
    float exitTime = 1.0f;     // normalised time
  };
  std::vector<State> states;  // the first is the default state
  std::vector<std::string> triggers;
  std::vector<std::string> flags;  // bool parameters, false at first
  std::vector<Transition> transitions;

  // Builders for controllers written in code; each returns the controller for chaining.
  AnimatorController& AddState(std::string name, float length, bool loop);
  AnimatorController& AddTrigger(std::string name);
  AnimatorController& AddFlag(std::string name);
  AnimatorController& AddTransition(Transition t);

  const State* Find(std::string_view name) const;
  // Index of a state, trigger or flag by name; -1 when it is not there.
  int StateIndex(std::string_view name) const;
  int TriggerIndex(std::string_view name) const;
  int FlagIndex(std::string_view name) const;
};

// The controller an animator follows. Every copy of a model shares one controller, which nothing
// changes once animators use it, so making a copy copies no states or transitions; a controller
// assigned by value becomes the animator's own shared one.
class ControllerRef {
 public:
  ControllerRef() = default;
  ControllerRef& operator=(std::shared_ptr<const AnimatorController> shared) {
    shared_ = std::move(shared);
    return *this;
  }
  ControllerRef& operator=(AnimatorController own) {
    shared_ = std::make_shared<const AnimatorController>(std::move(own));
    return *this;
  }
  // An empty controller while none is set.
  const AnimatorController& get() const { return shared_ ? *shared_ : Empty(); }
  const AnimatorController& operator*() const { return get(); }
  const AnimatorController* operator->() const { return &get(); }
  void reset() { shared_.reset(); }

 private:
  static const AnimatorController& Empty();
  std::shared_ptr<const AnimatorController> shared_;
};

class Animator : public Component {
 public:
  Animator() = default;
  ~Animator() override;

  // The model's controller (data), set before the animator is first enabled. The animator
  // starts in its first state.
  ControllerRef controller;
  float speed = 1.0f;  // multiplier on the animator's own time

  // Sets a trigger; it stays set until a transition uses it. Undeclared names only reach the
  // world's trigger observer.
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool IsTriggerSet(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  // Jumps to a state at once, at a normalised time in [0, 1]. Layer 0 is the only layer.
  void Play(std::string_view state, int layer = 0, float normalizedTime = 0.0f);

  // Empty when the controller has no states.
  const std::string& currentState() const;
  // Time in the state over its length: past 1 after a looping state's first loop, and while a
  // non-looping state holds its last pose.
  float normalizedTime() const;
  // Position within one play-through, in [0, 1] (the fraction for a looping state).
  float phase() const;
  // Seconds spent in the current state.
  float stateTime() const { return time_; }

  // Called after each advance and each Play, to pose the model procedurally.
  std::function<void(Animator&, const std::string& state, float normalizedTime)> pose;

  // Moves time on by dt seconds (times speed), then takes at most one transition.
  void Advance(float dt);

 protected:
  void OnAttached() override;
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  friend class Animation;
  bool Bind();  // sizes the parameter state to the controller; false when it has no states
  bool Holds(const AnimatorController::Transition& t) const;
  void Enter(int state, float normalizedTime);
  void Posed();

  int state_ = -1;              // index into controller.states; -1 before the first use
  float time_ = 0;              // seconds in the current state
  std::vector<char> triggers_;  // parallel to controller.triggers
  std::vector<char> flags_;     // parallel to controller.flags
  bool lent_ = false;           // its lists came from the animation service and go back to it
};

class Animation {
 public:
  explicit Animation(World& world) : world_(&world) {}
  // Frame step 6: advances every enabled animator on an active object, in enabling order.
  void Advance(float dt);
  World& world() const { return *world_; }

  // Told of every trigger an animator of this world fires, in order, declared or not, before the
  // animator takes it: whoever watches the models (a test, a tool) follows them here. Empty:
  // nobody is told, and firing a trigger stores nothing.
  std::function<void(Animator&, std::string_view trigger)> onTrigger;

 private:
  friend class Animator;
  // The lists of an animator that is gone, emptied but keeping their capacity.
  struct Lists {
    std::vector<char> triggers, flags;
  };
  void Add(Animator* a);
  void Remove(Animator* a);
  // A new animator takes the lists of one that is gone; a destroyed one gives its lists back.
  void Lend(Animator& a);
  void Return(Animator& a);
  // Triggers and flags an animator has room for from the start; every controller of the game
  // has fewer.
  static constexpr std::size_t kParameterRoom = 8;
  World* world_;
  SweepList<Animator*> animators_;
  std::vector<Lists> spares_;
  std::size_t lent_ = 0;      // animators holding lists; spares_ has room for all of them
  std::size_t walkRoom_ = 0;  // animators_ has room for this many
};

}  // namespace platform
