// Tweens: values changed over time, advanced once per frame at frame step 6.
//
// Implements: position (world, local, one axis of either), Euler rotation (shortest way or
// "beyond 360"), local rotation by an amount, scale, punch, shake, jump, Catmull-Rom paths,
// UI anchored x / anchored position, fading-group opacity, whole-number counters in a text
// label, a float through a setter, delayed calls and sequences; eases, delays, restart and yoyo
// loops, end actions, ids, and handles that never dangle.
//
// Semantics the game relies on:
// - A tween plays as soon as it is made. A "to" tween reads its start value the first time it
//   advances after its delay, not when it is made. Tweens made while the tweens advance (in an
//   end action or a setter) first advance in the next frame.
// - The default ease is OutQuad; the ease applies to each loop. Loops: a count, -1 for endless;
//   "2 loops, yoyo" is out and back. Time left over at the end of a loop or a sequence step
//   carries into the next, so chained steps do not drift.
// - The end action runs once, when the last loop ends; an ended tween is killed. Kill stops a
//   tween where it is (no end action); Complete jumps to the end of the last loop and runs the end
//   action (an endless tween ignores it). A tween whose target object was destroyed ends quietly.
// - A sequence plays its steps one after another and loops as a whole; each step reads its start
//   value once, the first time it plays, and every later loop replays from those values.
// - Handles are a slot plus a generation: a handle to a tween that is gone answers "not active"
//   and ignores every order. Tween storage is pooled, so a running game allocates nothing per
//   frame (small callbacks fit std::function's inline buffer).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace platform {
class World;
class Transform;
class UiRect;
class Text;
class FadingGroup;
class Tweens;

enum class Ease {
  Linear,
  OutQuad,  // the default: fast start, slow end
  InQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InSine,
  OutSine,
  InOutSine,
};
// The eased progress of t in [0, 1].
float Evaluate(Ease ease, float t);

enum class LoopType { Restart, Yoyo };

// Fast: the shortest way to the target rotation. FastBeyond360: every Euler angle is
// interpolated directly from the current to the given value, so 0 to -360 is one full turn.
enum class RotateMode { Fast, FastBeyond360 };

// A handle to a tween; cheap to copy. A default handle, or one whose tween ended or was killed,
// is inert: IsActive() is false and every order is ignored.
class Tween {
 public:
  Tween() = default;

  // Made and neither ended nor killed (a step of a live sequence counts as active).
  bool IsActive() const;
  // Stops where it is; the end action does not run.
  void Kill();
  // Jumps to the end of the last loop and runs the end action; endless tweens ignore it.
  void Complete();
  void Pause();
  void Play();
  // Plays again from the beginning, with its delay; start values already read are kept.
  void Restart();

  // The setters act before the tween is appended to a sequence; a step of a sequence ignores
  // orders of its own (kill, complete, pause, restart): the sequence drives it.
  Tween& SetEase(Ease ease);
  Tween& SetEase(float (*curve)(float));  // custom ease: t in [0, 1] -> progress
  // loops: how many times to play, -1 for endless (0 counts as 1).
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // Seconds before the first loop starts.
  Tween& SetDelay(float seconds);
  // Any integer; KillById acts on every active tween carrying it. 0 means none.
  Tween& SetId(int id);
  // true: advance by real (unscaled) time.
  Tween& SetUpdate(bool unscaledTime);
  // Runs once when the last loop ends (also on Complete), never on Kill.
  Tween& OnComplete(std::function<void()> action);
  // The tween ends quietly (no end action) once this object is destroyed; tweens of transforms
  // and UI components are linked to their target already.
  Tween& SetLink(GameObject& object);

  bool operator==(const Tween& o) const = default;

 protected:
  friend class Tweens;
  friend class Sequence;
  Tween(Tweens* owner, std::uint32_t slot, std::uint32_t generation)
      : owner_(owner), slot_(slot), generation_(generation) {}
  Tweens* owner_ = nullptr;
  std::uint32_t slot_ = 0;
  std::uint32_t generation_ = 0;  // 0: the null handle
};

// A sequence is itself a tween: steps played one after another, looping as a whole. Its own
// ease setting is ignored (each step has its own).
class Sequence : public Tween {
 public:
  Sequence() = default;
  // Adds a step at the end. The tween must be fresh (not yet advanced, not in another sequence);
  // from now on the sequence drives it.
  Sequence& Append(Tween step);
  // Adds a pause of the given seconds at the end.
  Sequence& AppendInterval(float seconds);

 private:
  friend class Tweens;
  using Tween::Tween;
};

class Tweens {
 public:
  explicit Tweens(World& world);
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;
  ~Tweens();

  // Frame step 6: advances every tween by dt (scaled) or unscaledDt (real time) seconds.
  void Advance(float dt, float unscaledDt);

  // Positions (seconds d for every duration below).
  Tween Move(Transform& t, Vec3 to, float d);
  Tween MoveLocal(Transform& t, Vec3 to, float d);
  Tween MoveX(Transform& t, float to, float d);
  Tween MoveY(Transform& t, float to, float d);
  Tween MoveZ(Transform& t, float to, float d);
  Tween MoveLocalX(Transform& t, float to, float d);
  Tween MoveLocalY(Transform& t, float to, float d);
  Tween MoveLocalZ(Transform& t, float to, float d);

  // Rotations to Euler angles in degrees.
  Tween Rotate(Transform& t, Vec3 euler, float d, RotateMode mode = RotateMode::Fast);
  Tween RotateLocal(Transform& t, Vec3 euler, float d, RotateMode mode = RotateMode::Fast);
  // Local rotation by an amount: the target is the current local Euler angles plus byEuler.
  Tween RotateLocalBy(Transform& t, Vec3 byEuler, float d, RotateMode mode = RotateMode::FastBeyond360);

  // Local scale.
  Tween Scale(Transform& t, Vec3 to, float d);
  // The value swings around its start and ends exactly at it: first to start + punch, back past
  // the start by up to elasticity * |punch| (elasticity in [0, 1]), and so on, shrinking; about
  // vibrato * d swings, at least 2. Scale: local scale; position: local position.
  Tween PunchScale(Transform& t, Vec3 punch, float d, int vibrato = 10, float elasticity = 1.0f);
  Tween PunchPosition(Transform& t, Vec3 punch, float d, int vibrato = 10, float elasticity = 1.0f);
  // Jumps between random offsets (length up to strength) around the start, about vibrato * d of
  // them, each direction turned by up to randomness degrees from the opposite of the previous
  // one, shrinking to nothing when fadeOut; ends exactly at the start. Typical: 10, 90, true.
  Tween ShakeScale(Transform& t, float d, float strength = 1.0f, int vibrato = 10, float randomness = 90.0f,
                   bool fadeOut = true);
  Tween ShakePosition(Transform& t, float d, float strength = 1.0f, int vibrato = 10, float randomness = 90.0f,
                      bool fadeOut = true);
  // Moves to end with the ease while rising by power and coming back down `jumps` times (even in
  // time, along world y, or the parent's y for JumpLocal); ends exactly at end.
  Tween Jump(Transform& t, Vec3 end, float power, int jumps, float d);
  Tween JumpLocal(Transform& t, Vec3 end, float power, int jumps, float d);
  // From the current position through every point on a Catmull-Rom curve (end tangents
  // mirrored), at constant speed along its length measured with `resolution` samples per segment
  // (typically 10); the ease applies to the overall progress. Position only: the rotation is left
  // alone. PathLocal takes the points relative to the parent.
  Tween Path(Transform& t, std::span<const Vec3> points, float d, int resolution = 10);
  Tween PathLocal(Transform& t, std::span<const Vec3> points, float d, int resolution = 10);

  // UI: anchored x, anchored position (reference pixels), fading-group opacity.
  Tween AnchorX(UiRect& rect, float x, float d);
  Tween AnchorPos(UiRect& rect, Vec2 p, float d);
  Tween Fade(FadingGroup& group, float to, float d);
  // The label shows the interpolated value rounded to a whole number, decimal, no separators.
  Tween Counter(Text& label, int from, int to, float d);
  // A float from `from` to `to`, handed to the setter at every advance.
  Tween Float(float from, float to, float d, std::function<void(float)> setter);
  // Calls f after s seconds (real time when unscaledTime). Kill cancels it; Complete calls now.
  Tween DelayedCall(float s, std::function<void()> f, bool unscaledTime = false);

  // An empty sequence; it starts playing (its steps in order) from the next advance.
  Sequence MakeSequence();

  // Kills (or completes, running end actions) every active tween carrying id; returns how many.
  int KillById(int id, bool complete = false);
  // Tweens and sequences that are made and neither ended nor killed (steps of a sequence are
  // not counted on their own).
  int activeCount() const { return activeCount_; }

 private:
  friend class Tween;
  friend class Sequence;
  struct Slot;  // what a running tween reads each frame
  struct Cold;  // the rest, at the same index
  struct Entry {
    std::uint32_t slot, generation;
  };
  Slot* Live(std::uint32_t slot, std::uint32_t generation) const;
  Slot& At(std::uint32_t slot) const;
  Cold& C(const Slot& s) const;
  Slot& Make(int kind, float d);
  Tween HandleOf(const Slot& s);
  Tween MakeTransformTween(int kind, Transform& t, Vec3 to, float d);
  Tween MoveAxis(Transform& t, int axis, bool local, float to, float d);
  Tween MakePunch(int kind, Transform& t, Vec3 punch, float d, int vibrato, float elasticity);
  Tween MakeShake(int kind, Transform& t, float d, float strength, int vibrato, float randomness, bool fadeOut);
  Tween MakePath(int kind, Transform& t, std::span<const Vec3> points, float d, int resolution);
  void Free(Slot& s);
  void FlushRetired();
  bool TargetAlive(const Slot& s) const;
  float LengthOf(Slot& s);
  void Layout(Slot& seq);
  bool Begin(Slot& s);
  void LayOutShake(Slot& s);
  void LayOutPath(Slot& s);
  Vec3 PathPoint(const Slot& s, float progress) const;
  // The functions below return false when the tween must end quietly (its target is gone) or
  // was ended by a callback; callers re-check the generation.
  bool Apply(Slot& s, float progress);
  bool ApplyStep(Slot& step, float local);
  bool SeekSequence(Slot& seq, int loop, float time);
  bool MoveSequence(Slot& seq, float from, float to);
  bool StepTop(Slot& s, float dt);
  void Finish(Slot& s, bool runAction);
  void CompleteTop(Slot& s);
  void RestartTop(Slot& s);

  World* world_;
  // Chunks keep slots in place while callbacks run and new tweens are made.
  std::vector<std::unique_ptr<Slot[]>> chunks_;
  std::vector<std::unique_ptr<Cold[]>> colds_;
  std::vector<std::uint32_t> free_;
  std::vector<std::uint32_t> retired_;  // freed while busy_; recycled when it drops to 0
  std::vector<Entry> active_;           // advanced each frame, in creation order
  std::vector<Entry> pending_;          // made since the last advance began; join active_ at the next
  int activeCount_ = 0;
  int busy_ = 0;  // > 0 while an advance, complete, restart or kill-by-id may run callbacks
};

}  // namespace platform
