// Animation: animators that drive one model through named states, with controllers as data.
//
// Implements:
//   - AnimatorController: states (length in seconds, looping), parameters (triggers and flags),
//     transitions from a state or from any state, on a trigger and/or flag values, optionally
//     only once the state has played to its end (exit time).
//   - Animator: fire a trigger (it stays set until a transition uses it), set a flag, play a
//     state at once at a normalised time, the current state and its normalised time, and a
//     record of the triggers fired (for tests).
//   - A pose hook: models are built from simple shapes and posed procedurally per state.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene.h"

namespace platform {

class World;

struct AnimatorController {
  struct State {
    std::string name;
    float length = 1.0f;  // seconds
    bool loop = true;
  };
  struct Condition {
    std::string flag;
    bool value = true;
  };
  struct Transition {
    std::string from;     // empty: from any state
    std::string to;
    std::string trigger;  // empty: no trigger needed
    std::vector<Condition> conditions;
    bool hasExitTime = false;  // only once `from` has played to its end
  };
  std::vector<State> states;  // the first is the default state
  std::vector<std::string> triggers;
  std::vector<std::string> flags;
  std::vector<Transition> transitions;

  const State* Find(std::string_view name) const;
};

class Animator : public Component {
 public:
  std::shared_ptr<const AnimatorController> controller;
  float speed = 1.0f;

  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool IsTriggerSet(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  // Jumps to a state at once, at a normalised time in [0, 1].
  void Play(std::string_view state, int layer = 0, float normalizedTime = 0.0f);

  const std::string& currentState() const { return state_; }
  float normalizedTime() const;
  // Seconds spent in the current state.
  float stateTime() const { return time_; }

  // Every trigger fired, in order (for tests).
  std::vector<std::string> firedTriggers;
  // Called after each advance with the state and its normalised time, to pose the model.
  std::function<void(Animator&, const std::string& state, float normalizedTime)> pose;

  // Advances by dt and takes the first transition that applies.
  void Advance(float dt);

 protected:
  void OnCreated() override;
  void OnEnabled() override;
  void OnDisabled() override;
  void OnDestroyed() override;

 private:
  void Enter(const std::string& state, float normalizedTime);
  std::string state_;
  float time_ = 0;
  std::vector<std::string> setTriggers_;
  std::vector<std::pair<std::string, bool>> flags_;
  bool registered_ = false;
};

class Animation {
 public:
  explicit Animation(World& world) : world_(&world) {}
  // Frame step 6: advances every enabled animator.
  void Advance(float dt);

 private:
  friend class Animator;
  World* world_;
  std::vector<Handle<Animator>> animators_;
};

}  // namespace platform
