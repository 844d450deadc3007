/*
 * Moves animators through the states of their controllers and passes the parameter lists of
 * destroyed animators on to new ones. Animation::Advance walks the enabled animators; each adds to
 * its time, takes at most one transition and then calls its pose hook. Setters, Play and Advance
 * go through Bind first, which fits the trigger and flag lists to the controller so that its
 * indices are valid in them. Lend runs at attachment and Return at destruction, and the room
 * reserved in between lets Return store the lists without allocating.
 */
#include "platform/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/world.h"

namespace platform {

namespace {
// currentState returns a reference, so the empty name needs storage that outlives the call.
const std::string kNoState;

int IndexOf(const std::vector<std::string>& names, std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}
}  // namespace

// ---- AnimatorController --------------------------------------------------------------------

AnimatorController& AnimatorController::AddState(std::string name, float length, bool loop) {
  states.push_back(State{std::move(name), length, loop});
  return *this;
}
AnimatorController& AnimatorController::AddTrigger(std::string name) {
  triggers.push_back(std::move(name));
  return *this;
}
AnimatorController& AnimatorController::AddFlag(std::string name) {
  flags.push_back(std::move(name));
  return *this;
}
AnimatorController& AnimatorController::AddTransition(Transition t) {
  transitions.push_back(std::move(t));
  return *this;
}

// With duplicate names the first one wins.
int AnimatorController::StateIndex(std::string_view name) const {
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}
// The pointer goes into `states`, so a later AddState can invalidate it.
const AnimatorController::State* AnimatorController::Find(std::string_view name) const {
  const int i = StateIndex(name);
  return i >= 0 ? &states[i] : nullptr;
}
int AnimatorController::TriggerIndex(std::string_view name) const { return IndexOf(triggers, name); }
int AnimatorController::FlagIndex(std::string_view name) const { return IndexOf(flags, name); }

const AnimatorController& ControllerRef::Empty() {
  static const AnimatorController empty;
  return empty;
}

// ---- Animator ------------------------------------------------------------------------------

bool Animator::Bind() {
  // Within the room every animator's lists have from the start (see Lend), this allocates nothing.
  if (triggers_.size() != controller->triggers.size()) triggers_.assign(controller->triggers.size(), 0);
  // A changed count clears every flag; with an equal count the values stay as they are, by index.
  if (flags_.size() != controller->flags.size()) flags_.assign(controller->flags.size(), 0);
  if (controller->states.empty()) {
    state_ = -1;
    return false;
  }
  // A state index left from a controller with more states restarts at the first state; one still
  // in range keeps its time.
  if (state_ < 0 || state_ >= static_cast<int>(controller->states.size())) Enter(0, 0);
  return true;
}

void Animator::SetTrigger(std::string_view name) {
  if (const auto& observer = world().animation().onTrigger) observer(*this, name);
  // After the observer, so the lists fit whatever controller is set once it returns.
  Bind();
  if (const int i = controller->TriggerIndex(name); i >= 0) triggers_[i] = 1;
}

void Animator::ResetTrigger(std::string_view name) {
  Bind();
  if (const int i = controller->TriggerIndex(name); i >= 0) triggers_[i] = 0;
}

bool Animator::IsTriggerSet(std::string_view name) const {
  const int i = controller->TriggerIndex(name);
  // A const query cannot call Bind, so the lists may still be shorter than the controller's; an
  // unset trigger is the answer then.
  return i >= 0 && i < static_cast<int>(triggers_.size()) && triggers_[i];
}

void Animator::SetBool(std::string_view name, bool value) {
  Bind();
  if (const int i = controller->FlagIndex(name); i >= 0) flags_[i] = value ? 1 : 0;
}

bool Animator::GetBool(std::string_view name) const {
  const int i = controller->FlagIndex(name);
  return i >= 0 && i < static_cast<int>(flags_.size()) && flags_[i];
}

void Animator::Play(std::string_view state, int /*layer*/, float normalizedTime) {
  if (!Bind()) return;
  const int i = controller->StateIndex(state);
  // An unknown state leaves the current one running and does not call the pose hook.
  if (i < 0) return;
  Enter(i, std::clamp(normalizedTime, 0.0f, 1.0f));
  Posed();
}

const std::string& Animator::currentState() const {
  if (controller->states.empty()) return kNoState;
  // Before its first use an animator stands at the start of its default state.
  if (state_ < 0 || state_ >= static_cast<int>(controller->states.size())) return controller->states[0].name;
  return controller->states[state_].name;
}

float Animator::normalizedTime() const {
  if (state_ < 0 || state_ >= static_cast<int>(controller->states.size())) return 0;
  const float length = controller->states[state_].length;
  // A state without length counts as played through, which avoids the division and lets an exit
  // time of 1 hold at once.
  return length > 0 ? time_ / length : 1.0f;
}

float Animator::phase() const {
  if (state_ < 0 || state_ >= static_cast<int>(controller->states.size())) return 0;
  const float t = normalizedTime();
  if (!controller->states[state_].loop) return std::min(t, 1.0f);
  // At 5 s in a looping state of 2 s the normalised time is 2.5 and the phase 0.5; without looping
  // the phase is 1.
  return t - std::floor(t);
}

void Animator::Enter(int state, float normalizedTime) {
  state_ = state;
  time_ = normalizedTime * std::max(controller->states[state].length, 0.0f);
}

void Animator::Posed() {
  if (pose) pose(*this, currentState(), normalizedTime());
}

// Only tests, changing nothing; Advance clears the trigger of the transition it takes. The lists
// must be bound already. An undeclared trigger or flag makes the transition fail, even when the
// condition asks for false.
bool Animator::Holds(const AnimatorController::Transition& t) const {
  if (!t.trigger.empty()) {
    const int i = controller->TriggerIndex(t.trigger);
    if (i < 0 || !triggers_[i]) return false;
  }
  for (const AnimatorController::Condition& c : t.conditions) {
    const int i = controller->FlagIndex(c.flag);
    if (i < 0 || (flags_[i] != 0) != c.value) return false;
  }
  // Normalised time runs on past 1, so an exit time of 1.5 in a 2 s state holds from 3 s on,
  // looping or not.
  return !t.hasExitTime || normalizedTime() >= t.exitTime;
}

void Animator::Advance(float dt) {
  if (!Bind()) return;
  time_ += dt * speed;
  const std::string& current = controller->states[state_].name;
  const AnimatorController::Transition* taken = nullptr;
  for (const auto& t : controller->transitions) {
    // With a trigger, an any-state transition may lead to the current state and restarts it.
    if (!t.from.empty() || (t.trigger.empty() && t.to == current)) continue;
    if (Holds(t)) {
      taken = &t;
      break;
    }
  }
  if (!taken)
    for (const auto& t : controller->transitions)
      if (t.from == current && Holds(t)) {
        taken = &t;
        break;
      }
  if (taken) {
    // Holds has found this trigger, so its index is valid. It is used up even when the target
    // state is unknown and the current state plays on.
    if (!taken->trigger.empty()) triggers_[controller->TriggerIndex(taken->trigger)] = 0;
    if (const int to = controller->StateIndex(taken->to); to >= 0) Enter(to, 0);
  }
  Posed();
}

Animator::~Animator() {
  // An animator that Lend passed over was not counted, and returning it would put `lent_` out of
  // step.
  if (lent_) world().animation().Return(*this);
}

void Animator::OnAttached() { world().animation().Lend(*this); }

void Animator::OnEnabled() {
  Bind();
  world().animation().Add(this);
}
void Animator::OnDisabled() { world().animation().Remove(this); }

// ---- Animation service ---------------------------------------------------------------------

void Animation::Lend(Animator& a) {
  // Only an animator that has not been touched yet can take lists: nothing of it is lost.
  if (a.lent_ || !a.controller->states.empty()) return;
  a.lent_ = true;
  // Counted before the check below, so the room includes this animator: with room for 4, the fifth
  // reserves max(5, 8) = 8.
  ++lent_;
  // Every animator that exists may be enabled at once: the walk list has room for all of them.
  if (walkRoom_ < lent_) animators_.Reserve(walkRoom_ = std::max(lent_, 2 * walkRoom_));
  // `spares_` needs to grow only in this branch: taking a spare set leaves the total of lent and
  // spare sets unchanged.
  if (spares_.empty()) {
    // A new set of lists, with its full room now, while its object is being made (pools make
    // their copies before the first frame), rather than at its first enabling or trigger.
    if (spares_.capacity() < lent_) spares_.reserve(std::max(lent_, 2 * spares_.capacity()));
    a.triggers_.reserve(kParameterRoom);
    a.flags_.reserve(kParameterRoom);
    return;
  }
  Lists& l = spares_.back();
  a.triggers_ = std::move(l.triggers);
  a.flags_ = std::move(l.flags);
  spares_.pop_back();
}

void Animation::Return(Animator& a) {
  a.lent_ = false;
  --lent_;
  a.controller.reset();
  // Clearing keeps the capacity but sets the size to 0, so the next animator's Bind fills the
  // lists with zeros. Left uncleared, values would pass to an animator with the same parameter
  // counts.
  a.triggers_.clear();
  a.flags_.clear();
  // Within capacity: every set of lists is either lent or here.
  spares_.push_back(Lists{std::move(a.triggers_), std::move(a.flags_)});
}

void Animation::Add(Animator* a) { animators_.AddOnce(a); }

void Animation::Remove(Animator* a) { animators_.Remove(a); }

void Animation::Advance(float dt) {
  // Animators enabled during the walk start with the next Advance.
  animators_.Walk([dt](Animator* a) { a->Advance(dt); });
}

}  // namespace platform
