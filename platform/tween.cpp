// Tweens: pooled slots with generations, a timeline per tween, sequences that seek their steps.
//
// Design notes:
// - Slots live in fixed chunks so they never move: a callback may make new tweens (which may
//   add a chunk) while a slot of the caller is in use.
// - A slot freed while callbacks may be running (busy_ > 0) is retired first and only recycled
//   once the outermost operation returns, so a running setter is never overwritten.
// - A plain tween computes its value from (loop, time in loop); nothing accumulates but time, so
//   leftovers carry across loops. A sequence keeps a cursor on its timeline and seeks it: moving
//   forwards applies steps in order (each reads its start value the first time it plays), moving
//   backwards rewinds them in reverse order to the values they read.
#include "platform/tween.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "platform/random.h"
#include "platform/transform.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace platform {

namespace {

// The order matters: IsTransformKind takes everything up to kPathLocal as having an object, and
// TargetAlive takes kAnchorX to kCounter as having a UI component. A new kind must go into the
// range that fits its target.
enum Kind : std::uint8_t {
  kMove,
  kMoveLocal,
  kMoveAxis,
  kMoveLocalAxis,
  kRotate,
  kRotateLocal,
  kRotateLocalBy,
  kScale,
  kPunchScale,
  kPunchPosition,
  kShakeScale,
  kShakePosition,
  kJump,
  kJumpLocal,
  kPath,
  kPathLocal,
  kAnchorX,
  kAnchorPos,
  kFade,
  kCounter,
  kFloat,
  kCall,
  kSequence,
};

constexpr std::uint32_t kChunkSize = 256;
constexpr std::size_t kKeysKept = 16;     // a path of 13 points, a punch or shake of 14 extremes
constexpr std::size_t kLengthsKept = 64;  // a path of 6 segments at 10 samples each
constexpr std::uint32_t kNoSlot = 0xffffffffu;
// Lies outside the cases of EaseAt, which would treat it as linear, so Apply tests for it first
// and calls the curve of the Cold record.
constexpr auto kCustomEase = static_cast<Ease>(255);

bool IsTransformKind(Kind k) { return k <= kPathLocal; }

// Weighted this way, rather than as a + (b - a) * t, the result is b itself at t = 1, so a
// finished tween lands on its end value without a rounding error.
Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a * (1 - t) + b * t; }
float Lerp(float a, float b, float t) { return a * (1 - t) + b * t; }

// The curve runs from p1 at t = 0 to p2 at t = 1; p0 and p3 only shape the tangents. Neighbouring
// segments therefore meet at their shared knot.
Vec3 CatmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
  float t2 = t * t, t3 = t2 * t;
  return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

// A unit vector of any direction; `fallback` when the draw is degenerate.
Vec3 RandomDirection(Random& random, const Vec3& fallback) {
  // A draw close to the centre has no usable direction, since dividing by its length would magnify
  // rounding noise. The bound on the tries keeps the loop finite.
  for (int i = 0; i < 8; ++i) {
    Vec3 v = random.InsideUnitSphere();
    float len = glm::length(v);
    if (len > 1e-3f) return v / len;
  }
  return fallback;
}

}  // namespace

namespace {
// Maps progress to eased progress, 0 to 0 and 1 to 1 up to rounding; OutQuad turns 0.5 into 0.75.
// The input is not clamped here: ProgressAt has already done that.
inline float EaseAt(Ease ease, float t) {
  constexpr float pi = std::numbers::pi_v<float>;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::OutQuad: return t * (2 - t);
    case Ease::InQuad: return t * t;
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: {
      float u = 1 - t;
      return 1 - u * u * u;
    }
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - 4 * (1 - t) * (1 - t) * (1 - t);
    case Ease::InSine: return 1 - std::cos(t * pi / 2);
    case Ease::OutSine: return std::sin(t * pi / 2);
    case Ease::InOutSine: return 0.5f * (1 - std::cos(t * pi));
  }
  return t;
}
}  // namespace

float Evaluate(Ease ease, float t) { return EaseAt(ease, t); }

// A running tween reads only its Slot each frame: 64 bytes, one cache line, packed densely
// with its neighbours. What is read when it begins, at loop ends, or by the kinds that need it
// lives in the Cold record of the same index.
struct alignas(64) Tweens::Slot {
  std::function<void(float)> setter;
  std::uint32_t generation = 1;  // advanced each time the slot is freed; never 0
  bool live : 1 = false;
  bool paused : 1 = false;
  bool started : 1 = false;
  bool unscaled : 1 = false;
  bool hasLink : 1 = false;
  bool isStep : 1 = false;   // driven by the sequence in `parent`
  bool waiting : 1 = false;  // in its delay: Cold::delayLeft > 0
  Kind kind = kFloat;
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;  // kCustomEase: Cold::curve
  int loop = 0;               // current loop (kept at 0 or 1 for endless tweens: only parity matters)
  float time = 0;             // seconds into the current loop
  float duration = 0;
  // Ends of the kinds that change a single float: one axis, the anchor's x, a fade, a plain float.
  // The other kinds keep theirs in Cold.
  float fFrom = 0, fTo = 0;
  std::uint32_t index = 0;
};

struct Tweens::Cold {
  struct Step {
    std::uint32_t slot;  // kNoSlot: an interval
    float start, length;
  };

  // What is left of `delay` in the current run. StepTop counts it down, and RestartTop fills it
  // again from `delay`.
  float delayLeft = 0;
  int loops = 1;  // -1: endless
  float (*curve)(float) = nullptr;
  float delay = 0;
  int id = 0;
  std::uint32_t parent = kNoSlot;

  // Targets.
  ObjectHandle object;          // transform kinds
  Handle<Component> component;  // UI kinds
  ObjectHandle link;

  // Values: start and end, read at Begin for "to" tweens.
  Vec3 from{0}, to{0};
  Quat qFrom{1, 0, 0, 0}, qTo{1, 0, 0, 0};
  int axis = 0;
  RotateMode mode = RotateMode::Fast;
  int vibrato = 10, jumps = 1, resolution = 10;
  float elasticity = 1, strength = 1, randomness = 90, power = 0;
  bool fadeOut = true;
  // With lastShown, lets a counter skip the text update while its whole number stays the same. The
  // flag is needed because the first number may happen to equal the lastShown of the slot's
  // previous user.
  bool shownOnce = false;
  long lastShown = 0;
  // Counter ends as whole numbers: a float would round totals above 2^24.
  long long countFrom = 0, countTo = 0;

  // Run by Finish for a tween on its own and by MoveSequence for a step. For a delayed call this
  // is the call itself.
  std::function<void()> onComplete;

  // Punch and shake: offsets at evenly spaced key times. Path: control points (given points,
  // then with start and mirrored ends once begun) and cumulative sampled lengths.
  std::vector<Vec3> keys;
  std::vector<float> lengths;

  // Sequences.
  std::vector<Step> steps;
  float seqLength = 0;
  bool laidOut = false;
  int cursorLoop = 0;  // where the steps were last applied: loop and timeline position
  float cursor = 0;
};

// ---- handle -------------------------------------------------------------------------------

bool Tween::IsActive() const { return owner_ && owner_->Live(slot_, generation_); }

// Ends the tween where it stands, without its end action. A step is left alone, as only its
// sequence may free it. The flush does nothing while callbacks are running.
void Tween::Kill() {
  if (!owner_) return;
  if (auto* s = owner_->Live(slot_, generation_); s && !s->isStep) owner_->Free(*s);
  owner_->FlushRetired();
}

void Tween::Complete() {
  if (!owner_) return;
  if (auto* s = owner_->Live(slot_, generation_); s && !s->isStep) owner_->CompleteTop(*s);
}

void Tween::Pause() {
  if (!owner_) return;
  if (auto* s = owner_->Live(slot_, generation_); s && !s->isStep) s->paused = true;
}

void Tween::Play() {
  if (!owner_) return;
  if (auto* s = owner_->Live(slot_, generation_); s && !s->isStep) s->paused = false;
}

void Tween::Restart() {
  if (!owner_) return;
  if (auto* s = owner_->Live(slot_, generation_); s && !s->isStep) owner_->RestartTop(*s);
}

// Read at each Apply, so a change in mid-flight takes effect at the next step. On a sequence it
// has no effect, because seeking never looks at the ease.
Tween& Tween::SetEase(Ease ease) {
  if (auto* s = owner_ ? owner_->Live(slot_, generation_) : nullptr) {
    s->ease = ease;
  }
  return *this;
}

// A null curve leaves the present ease in place, so kCustomEase is never set without a function to
// call.
Tween& Tween::SetEase(float (*curve)(float)) {
  if (auto* s = owner_ ? owner_->Live(slot_, generation_) : nullptr; s && curve) {
    owner_->C(*s).curve = curve;
    s->ease = kCustomEase;
  }
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
  if (auto* s = owner_ ? owner_->Live(slot_, generation_) : nullptr) {
    // Any negative count becomes -1, endless, and 0 becomes 1: a tween plays at least once.
    owner_->C(*s).loops = loops < 0 ? -1 : std::max(loops, 1);
    s->loopType = type;
  }
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  if (auto* s = owner_ ? owner_->Live(slot_, generation_) : nullptr) {
    owner_->C(*s).delay = std::max(seconds, 0.0f);
    // Once the tween has begun, a new delay no longer holds it up; it is only stored and counts
    // from the next restart.
    if (!s->started) {
      owner_->C(*s).delayLeft = owner_->C(*s).delay;
      s->waiting = owner_->C(*s).delay > 0;
    }
  }
  return *this;
}

Tween& Tween::SetId(int id) {
  if (auto* s = owner_ ? owner_->Live(slot_, generation_) : nullptr) owner_->C(*s).id = id;
  return *this;
}

Tween& Tween::SetUpdate(bool unscaledTime) {
  if (auto* s = owner_ ? owner_->Live(slot_, generation_) : nullptr) s->unscaled = unscaledTime;
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> action) {
  if (auto* s = owner_ ? owner_->Live(slot_, generation_) : nullptr) owner_->C(*s).onComplete = std::move(action);
  return *this;
}

Tween& Tween::SetLink(GameObject& object) {
  if (auto* s = owner_ ? owner_->Live(slot_, generation_) : nullptr) {
    owner_->C(*s).link = ObjectHandle(&object);
    s->hasLink = true;
  }
  return *this;
}

// Hands a tween over to the sequence. Both must be live and of the same owner, and a tween can be
// the step of one sequence only. From here on it is driven through ApplyStep, and its old entry in
// active_ or pending_ is dropped by the next Advance because isStep is set.
Sequence& Sequence::Append(Tween step) {
  if (!owner_ || step.owner_ != owner_) return *this;
  Tweens::Slot* seq = owner_->Live(slot_, generation_);
  Tweens::Slot* s = owner_->Live(step.slot_, step.generation_);
  if (!seq || !s || s == seq || s->isStep || seq->kind != kSequence) return *this;
  s->isStep = true;
  owner_->C(*s).parent = seq->index;
  s->paused = false;
  // Steps are not counted as active; Free leaves the count alone for them in turn, so the two must
  // stay paired.
  --owner_->activeCount_;
  owner_->C(*seq).steps.push_back({s->index, 0, 0});
  if (owner_->C(*seq).laidOut) owner_->Layout(*seq);  // appended while playing: the new step goes last
  return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
  if (!owner_) return *this;
  Tweens::Slot* seq = owner_->Live(slot_, generation_);
  if (!seq || seq->kind != kSequence) return *this;
  // An interval takes no slot: it is only a length that pushes the later steps back. Negative
  // lengths count as 0, which keeps the starts in ascending order.
  owner_->C(*seq).steps.push_back({kNoSlot, 0, std::max(seconds, 0.0f)});
  if (owner_->C(*seq).laidOut) owner_->Layout(*seq);
  return *this;
}

// ---- storage ------------------------------------------------------------------------------

Tweens::Tweens(World& world) : world_(&world) {
  active_.reserve(256);
  pending_.reserve(256);
}

Tweens::~Tweens() = default;

// Slot and Cold share one index, split into chunk and place: slot 300 is entry 44 of chunk 1.
inline Tweens::Cold& Tweens::C(const Slot& s) const { return colds_[s.index / kChunkSize][s.index % kChunkSize]; }

inline Tweens::Slot& Tweens::At(std::uint32_t slot) const { return chunks_[slot / kChunkSize][slot % kChunkSize]; }

// Turns a handle into its slot, or null when the tween has ended. The generation tells a recycled
// slot from the one the handle was made for, so stale handles do nothing.
inline Tweens::Slot* Tweens::Live(std::uint32_t slot, std::uint32_t generation) const {
  if (generation == 0 || slot >= chunks_.size() * kChunkSize) return nullptr;
  Slot& s = At(slot);
  return s.live && s.generation == generation ? &s : nullptr;
}

Tween Tweens::HandleOf(const Slot& s) { return Tween(this, s.index, s.generation); }

// Takes a free slot, adding a chunk when none is left, and puts it in its starting state. The
// caller fills in the target and the ends. The tween is queued in pending_ and reads its start
// values only in Begin, so it can still be configured after it is made.
Tweens::Slot& Tweens::Make(int kind, float d) {
  if (free_.empty()) {
    auto base = static_cast<std::uint32_t>(chunks_.size() * kChunkSize);
    chunks_.push_back(std::make_unique<Slot[]>(kChunkSize));
    colds_.push_back(std::make_unique<Cold[]>(kChunkSize));
    // Each of these lists holds at most one entry per slot.
    const std::size_t slots = chunks_.size() * kChunkSize;
    free_.reserve(slots);
    retired_.reserve(slots);
    // Counts down because free slots are taken from the back: the lowest index of the new chunk is
    // then used first, and tweens made in a row lie next to each other.
    for (std::uint32_t i = kChunkSize; i-- > 0;) {
      chunks_.back()[i].index = base + i;
      // Room for the keys of the game's paths, punches and shakes: a slot's next user allocates
      // nothing, whatever kind of tween it served before.
      colds_.back()[i].keys.reserve(kKeysKept);
      colds_.back()[i].lengths.reserve(kLengthsKept);
      free_.push_back(base + i);
    }
  }
  Slot& s = At(free_.back());
  free_.pop_back();
  // Reset field by field: the vectors keep their capacity for the next user of the slot.
  s.live = true;
  s.kind = static_cast<Kind>(kind);
  s.duration = std::max(d, 0.0f);
  C(s).delay = C(s).delayLeft = 0;
  s.waiting = false;
  C(s).loops = 1;
  s.loopType = LoopType::Restart;
  s.ease = Ease::OutQuad;
  C(s).curve = nullptr;
  C(s).id = 0;
  s.unscaled = false;
  s.paused = false;
  s.started = false;
  s.isStep = false;
  C(s).parent = kNoSlot;
  s.loop = 0;
  s.time = 0;
  C(s).object.reset();
  C(s).component.reset();
  C(s).link.reset();
  s.hasLink = false;
  C(s).shownOnce = false;
  C(s).keys.clear();
  C(s).lengths.clear();
  C(s).steps.clear();
  C(s).seqLength = 0;
  C(s).laidOut = false;
  C(s).cursorLoop = 0;
  C(s).cursor = 0;
  pending_.push_back({s.index, s.generation});
  ++activeCount_;
  return s;
}

// Ends a tween and, if it is a sequence, all its steps and theirs. The generation moves on at
// once, so every handle is dead even while the slot is only retired. The entry in active_ or
// pending_ stays behind and is dropped by the next Advance when the generations differ.
void Tweens::Free(Slot& s) {
  if (!s.live) return;
  s.live = false;
  // On wrapping round, 0 is skipped, since Live takes generation 0 as no tween.
  if (++s.generation == 0) s.generation = 1;
  if (!s.isStep) --activeCount_;
  for (const Cold::Step& st : C(s).steps)
    if (st.slot != kNoSlot) Free(At(st.slot));
  // The function being run may belong to this very slot. Clearing it now would destroy a closure
  // in the middle of its own call, so that waits for FlushRetired.
  if (busy_ > 0) {
    retired_.push_back(s.index);
  } else {
    C(s).onComplete = nullptr;
    s.setter = nullptr;
    free_.push_back(s.index);
  }
}

// Safe to call at any depth: it works only when busy_ is back at 0. Destroying the functions here
// also lets go of whatever they captured.
void Tweens::FlushRetired() {
  if (busy_ > 0) return;
  for (std::uint32_t i : retired_) {
    Slot& s = At(i);
    C(s).onComplete = nullptr;
    s.setter = nullptr;
    free_.push_back(i);
  }
  retired_.clear();
}

// ---- factories ----------------------------------------------------------------------------

Tween Tweens::MakeTransformTween(int kind, Transform& t, Vec3 to, float d) {
  Slot& s = Make(kind, d);
  C(s).object = ObjectHandle(&t.gameObject());
  C(s).to = to;
  return HandleOf(s);
}

Tween Tweens::Move(Transform& t, Vec3 to, float d) { return MakeTransformTween(kMove, t, to, d); }
Tween Tweens::MoveLocal(Transform& t, Vec3 to, float d) { return MakeTransformTween(kMoveLocal, t, to, d); }

Tween Tweens::MoveAxis(Transform& t, int axis, bool local, float to, float d) {
  Slot& s = Make(local ? kMoveLocalAxis : kMoveAxis, d);
  C(s).object = ObjectHandle(&t.gameObject());
  C(s).axis = axis;
  s.fTo = to;
  return HandleOf(s);
}

Tween Tweens::MoveX(Transform& t, float to, float d) { return MoveAxis(t, 0, false, to, d); }
Tween Tweens::MoveY(Transform& t, float to, float d) { return MoveAxis(t, 1, false, to, d); }
Tween Tweens::MoveZ(Transform& t, float to, float d) { return MoveAxis(t, 2, false, to, d); }
Tween Tweens::MoveLocalX(Transform& t, float to, float d) { return MoveAxis(t, 0, true, to, d); }
Tween Tweens::MoveLocalY(Transform& t, float to, float d) { return MoveAxis(t, 1, true, to, d); }
Tween Tweens::MoveLocalZ(Transform& t, float to, float d) { return MoveAxis(t, 2, true, to, d); }

Tween Tweens::Rotate(Transform& t, Vec3 euler, float d, RotateMode mode) {
  Tween h = MakeTransformTween(kRotate, t, euler, d);
  C(At(h.slot_)).mode = mode;
  return h;
}

Tween Tweens::RotateLocal(Transform& t, Vec3 euler, float d, RotateMode mode) {
  Tween h = MakeTransformTween(kRotateLocal, t, euler, d);
  C(At(h.slot_)).mode = mode;
  return h;
}

Tween Tweens::RotateLocalBy(Transform& t, Vec3 byEuler, float d, RotateMode mode) {
  Tween h = MakeTransformTween(kRotateLocalBy, t, byEuler, d);
  C(At(h.slot_)).mode = mode;
  return h;
}

Tween Tweens::Scale(Transform& t, Vec3 to, float d) { return MakeTransformTween(kScale, t, to, d); }

Tween Tweens::MakePunch(int kind, Transform& t, Vec3 punch, float d, int vibrato, float elasticity) {
  Tween h = MakeTransformTween(kind, t, punch, d);
  Slot& s = At(h.slot_);
  C(s).vibrato = vibrato;
  C(s).elasticity = std::clamp(elasticity, 0.0f, 1.0f);
  // Keys: the start, then n extremes alternating forwards (full) and backwards (elasticity),
  // shrinking linearly, then the start again.
  int n = std::max(2, static_cast<int>(std::lround(vibrato * s.duration)));
  C(s).keys.push_back(Vec3(0));
  for (int j = 0; j < n; ++j) {
    // With 4 extremes, a punch of 1 and elasticity 0.5, the keys are 0, 1, -0.375, 0.5, -0.125, 0.
    float amp = 1.0f - static_cast<float>(j) / n;
    C(s).keys.push_back(j % 2 == 0 ? punch * amp : -punch * (C(s).elasticity * amp));
  }
  C(s).keys.push_back(Vec3(0));
  return h;
}

Tween Tweens::PunchScale(Transform& t, Vec3 punch, float d, int vibrato, float elasticity) {
  return MakePunch(kPunchScale, t, punch, d, vibrato, elasticity);
}

Tween Tweens::PunchPosition(Transform& t, Vec3 punch, float d, int vibrato, float elasticity) {
  return MakePunch(kPunchPosition, t, punch, d, vibrato, elasticity);
}

// Stores only the settings. The keys are drawn in LayOutShake when the tween begins, so the random
// numbers are consumed at that time and not at creation.
Tween Tweens::MakeShake(int kind, Transform& t, float d, float strength, int vibrato, float randomness, bool fadeOut) {
  Tween h = MakeTransformTween(kind, t, Vec3(0), d);
  Slot& s = At(h.slot_);
  C(s).strength = strength;
  C(s).vibrato = vibrato;
  C(s).randomness = randomness;
  C(s).fadeOut = fadeOut;
  return h;
}

Tween Tweens::ShakeScale(Transform& t, float d, float strength, int vibrato, float randomness, bool fadeOut) {
  return MakeShake(kShakeScale, t, d, strength, vibrato, randomness, fadeOut);
}

Tween Tweens::ShakePosition(Transform& t, float d, float strength, int vibrato, float randomness, bool fadeOut) {
  return MakeShake(kShakePosition, t, d, strength, vibrato, randomness, fadeOut);
}

Tween Tweens::Jump(Transform& t, Vec3 end, float power, int jumps, float d) {
  Tween h = MakeTransformTween(kJump, t, end, d);
  C(At(h.slot_)).power = power;
  C(At(h.slot_)).jumps = std::max(jumps, 1);
  return h;
}

Tween Tweens::JumpLocal(Transform& t, Vec3 end, float power, int jumps, float d) {
  Tween h = MakeTransformTween(kJumpLocal, t, end, d);
  C(At(h.slot_)).power = power;
  C(At(h.slot_)).jumps = std::max(jumps, 1);
  return h;
}

Tween Tweens::MakePath(int kind, Transform& t, std::span<const Vec3> points, float d, int resolution) {
  Tween h = MakeTransformTween(kind, t, Vec3(0), d);
  Slot& s = At(h.slot_);
  // At least 1, because sample numbers are divided by it in LayOutPath and PathPoint.
  C(s).resolution = std::max(resolution, 1);
  // Room for the start and the two mirrored ends, so beginning the path allocates nothing.
  C(s).keys.reserve(points.size() + 3);
  // Holds the place of the start, which Begin overwrites with the transform's position at that
  // time.
  C(s).keys.push_back(Vec3(0));
  C(s).keys.insert(C(s).keys.end(), points.begin(), points.end());
  // One entry per sample and the leading 0: 3 points at resolution 10 make 3 segments and 31
  // lengths.
  C(s).lengths.reserve(points.size() * C(s).resolution + 1);
  return h;
}

Tween Tweens::Path(Transform& t, std::span<const Vec3> points, float d, int resolution) {
  return MakePath(kPath, t, points, d, resolution);
}

Tween Tweens::PathLocal(Transform& t, std::span<const Vec3> points, float d, int resolution) {
  return MakePath(kPathLocal, t, points, d, resolution);
}

Tween Tweens::AnchorX(UiRect& rect, float x, float d) {
  Slot& s = Make(kAnchorX, d);
  // The handle is typed to Component for all UI kinds. Begin and Apply cast back by kind, so a
  // kind must always be paired with the component type its factory stores.
  C(s).component = Handle<Component>(static_cast<Component*>(&rect));
  s.fTo = x;
  return HandleOf(s);
}

Tween Tweens::AnchorPos(UiRect& rect, Vec2 p, float d) {
  Slot& s = Make(kAnchorPos, d);
  C(s).component = Handle<Component>(static_cast<Component*>(&rect));
  C(s).to = Vec3(p, 0);
  return HandleOf(s);
}

Tween Tweens::Fade(FadingGroup& group, float to, float d) {
  Slot& s = Make(kFade, d);
  C(s).component = Handle<Component>(static_cast<Component*>(&group));
  s.fTo = to;
  return HandleOf(s);
}

// Both ends are given, so Begin reads nothing from the label. They are stored as whole numbers and
// only the progress is fractional.
Tween Tweens::Counter(Text& label, int from, int to, float d) {
  Slot& s = Make(kCounter, d);
  C(s).component = Handle<Component>(static_cast<Component*>(&label));
  C(s).countFrom = from;
  C(s).countTo = to;
  return HandleOf(s);
}

Tween Tweens::Float(float from, float to, float d, std::function<void(float)> setter) {
  Slot& s = Make(kFloat, d);
  s.fFrom = from;
  s.fTo = to;
  s.setter = std::move(setter);
  return HandleOf(s);
}

// A tween that changes nothing: the delay is its duration, Apply has no work for kCall, and Finish
// runs `f` as the end action.
Tween Tweens::DelayedCall(float s, std::function<void()> f, bool unscaledTime) {
  Slot& slot = Make(kCall, s);
  C(slot).onComplete = std::move(f);
  slot.unscaled = unscaledTime;
  slot.ease = Ease::Linear;
  return HandleOf(slot);
}

Sequence Tweens::MakeSequence() {
  // The duration stays 0 and is not used; the length of a sequence is the seqLength that Layout
  // adds up.
  Slot& s = Make(kSequence, 0);
  return Sequence(this, s.index, s.generation);
}

// ---- playing ------------------------------------------------------------------------------

inline bool Tweens::TargetAlive(const Slot& s) const {
  if (s.hasLink && !C(s).link) return false;
  if (IsTransformKind(s.kind)) return static_cast<bool>(C(s).object);
  if (s.kind >= kAnchorX && s.kind <= kCounter) return static_cast<bool>(C(s).component);
  return true;
}

// The time a step takes up in its sequence: a delay of 0.5 and 3 loops of 2 seconds make 6.5. An
// endless step counts as one loop, as the sequence would otherwise never get past it.
float Tweens::LengthOf(Slot& s) {
  if (s.kind == kSequence) Layout(s);
  float body = s.kind == kSequence ? C(s).seqLength : s.duration;
  return C(s).delay + body * static_cast<float>(std::max(C(s).loops, 1));
}

// Places the steps one after another and recurses through LengthOf into nested sequences. Lengths
// of 1, an interval of 0.5 and 2 give starts 0, 1 and 1.5 and a total of 3.5.
void Tweens::Layout(Slot& seq) {
  float at = 0;
  for (Cold::Step& st : C(seq).steps) {
    st.start = at;
    if (st.slot != kNoSlot) st.length = LengthOf(At(st.slot));
    at += st.length;
  }
  C(seq).seqLength = at;
  C(seq).laidOut = true;
}

// A shake's keys: rest, then `vibrato` per second of turns away from the last direction (by up
// to `randomness` degrees from its opposite), fading when asked, then rest again.
void Tweens::LayOutShake(Slot& s) {
  Random& random = world_->random();
  int n = std::max(2, static_cast<int>(std::lround(C(s).vibrato * s.duration)));
  C(s).keys.push_back(Vec3(0));
  Vec3 dir = RandomDirection(random, Vec3(1, 0, 0));
  for (int i = 0; i < n; ++i) {
    if (i > 0) {
      // Turn the opposite of the previous direction by up to `randomness` degrees.
      Vec3 back = -dir;
      Vec3 side = glm::cross(back, RandomDirection(random, Vec3(0, 1, 0)));
      // The cross product vanishes when the random direction is parallel to `back`. The
      // replacement axis is chosen so that it cannot be parallel too, which keeps normalize from
      // dividing by zero.
      if (glm::length(side) < 1e-4f) side = glm::cross(back, std::abs(back.x) < 0.9f ? Vec3(1, 0, 0) : Vec3(0, 1, 0));
      side = glm::normalize(side);
      float angle = glm::radians(random.Range(0.0f, C(s).randomness));
      // `side` is perpendicular to `back`, so this turns by exactly `angle`. With a randomness of
      // 0 the shake goes straight back and forth.
      dir = glm::normalize(back * std::cos(angle) + side * std::sin(angle));
    }
    float fade = C(s).fadeOut ? 1.0f - static_cast<float>(i) / n : 1.0f;
    C(s).keys.push_back(dir * (C(s).strength * fade));
  }
  C(s).keys.push_back(Vec3(0));
}

// A path's knots (the start and the given points) get a mirrored knot at each end, and the
// cumulative lengths at `resolution` samples per segment.
void Tweens::LayOutPath(Slot& s) {
  // The number of knots before mirroring, so there are m - 1 segments. Two knots at 0 and 10 get
  // the ends -10 and 20, which gives CatmullRom its four points on every segment.
  std::size_t m = C(s).keys.size();
  if (m < 2) return;
  Vec3 head = 2.0f * C(s).keys[0] - C(s).keys[1];
  Vec3 tail = 2.0f * C(s).keys[m - 1] - C(s).keys[m - 2];
  C(s).keys.insert(C(s).keys.begin(), head);
  C(s).keys.push_back(tail);
  C(s).lengths.push_back(0);
  Vec3 prev = C(s).keys[1];
  float total = 0;
  for (std::size_t seg = 0; seg + 1 < m; ++seg) {
    for (int k = 1; k <= C(s).resolution; ++k) {
      Vec3 p = CatmullRom(C(s).keys[seg], C(s).keys[seg + 1], C(s).keys[seg + 2], C(s).keys[seg + 3],
                          static_cast<float>(k) / C(s).resolution);
      total += glm::length(p - prev);
      C(s).lengths.push_back(total);
      prev = p;
    }
  }
}

// Runs once in a tween's life, when its delay is over: `started` stays set through loops, rewinds
// and restarts, so they all return to the values read here. The target is checked before anything
// is dereferenced.
bool Tweens::Begin(Slot& s) {
  if (!TargetAlive(s)) return false;
  s.started = true;
  Transform* tr = IsTransformKind(s.kind) ? &C(s).object->transform() : nullptr;
  switch (s.kind) {
    case kMove: C(s).from = tr->position(); break;
    case kMoveLocal: C(s).from = tr->localPosition(); break;
    case kMoveAxis: s.fFrom = tr->position()[C(s).axis]; break;
    case kMoveLocalAxis: s.fFrom = tr->localPosition()[C(s).axis]; break;
    case kRotate:
    case kRotateLocal: {
      Quat q = s.kind == kRotate ? tr->rotation() : tr->localRotation();
      C(s).qFrom = q;
      C(s).qTo = QuatFromEuler(C(s).to);
      // Both forms are prepared: Apply blends the Euler angles for FastBeyond360 and the
      // quaternions otherwise.
      C(s).from = EulerFromQuat(q);
      break;
    }
    case kRotateLocalBy: {
      C(s).qFrom = tr->localRotation();
      C(s).from = EulerFromQuat(C(s).qFrom);
      // From 30 degrees by 90 this makes the end 120. It overwrites its own input, so a second
      // Begin would add the start again.
      C(s).to = C(s).from + C(s).to;  // `to` held the amount
      C(s).qTo = QuatFromEuler(C(s).to);
      break;
    }
    case kScale:
    case kPunchScale: C(s).from = tr->localScale(); break;
    case kPunchPosition: C(s).from = tr->localPosition(); break;
    case kShakeScale:
    case kShakePosition: {
      C(s).from = s.kind == kShakeScale ? tr->localScale() : tr->localPosition();
      LayOutShake(s);
      break;
    }
    case kJump: C(s).from = tr->position(); break;
    case kJumpLocal: C(s).from = tr->localPosition(); break;
    case kPath:
    case kPathLocal: {
      C(s).keys[0] = s.kind == kPath ? tr->position() : tr->localPosition();
      LayOutPath(s);
      break;
    }
    case kAnchorX: s.fFrom = static_cast<UiRect*>(C(s).component.get())->anchoredPosition.x; break;
    case kAnchorPos: C(s).from = Vec3(static_cast<UiRect*>(C(s).component.get())->anchoredPosition, 0); break;
    case kFade: s.fFrom = static_cast<FadingGroup*>(C(s).component.get())->alpha; break;
    case kSequence:
      // May have been done already by LengthOf when this sequence is a step of another one.
      if (!C(s).laidOut) Layout(s);
      break;
    case kCounter:
    case kFloat:
    case kCall: break;
  }
  return true;
}

// Finds the point at a share of the path's length rather than of its knots, so the speed does not
// jump where the points are unevenly spaced. Ends and totals come from LayOutPath.
Vec3 Tweens::PathPoint(const Slot& s, float progress) const {
  std::size_t m = C(s).keys.size();
  // Without given points the only key is the start, so the object stays where it was.
  if (m < 4 || C(s).lengths.empty()) return C(s).keys.empty() ? Vec3(0) : C(s).keys.back();
  float total = C(s).lengths.back();
  // All knots lie in one place. The last key is the mirrored one, so the final given point is at m
  // - 2.
  if (total <= 0) return C(s).keys[m - 2];
  float goal = std::clamp(progress, 0.0f, 1.0f) * total;
  // The sample interval holding the goal length, then the parameter inside it.
  auto it = std::upper_bound(C(s).lengths.begin(), C(s).lengths.end(), goal);
  // With lengths 0, 1, 3 and a goal of 2, the first larger length is entry 2, so j is 1 and frac
  // is 0.5: halfway through the second interval.
  std::size_t j = it == C(s).lengths.begin() ? 0 : static_cast<std::size_t>(it - C(s).lengths.begin()) - 1;
  std::size_t last = C(s).lengths.size() - 1;
  // At the full length upper_bound finds nothing larger and j lands on the last entry, which has
  // no successor. The last interval is used instead, with frac at 1.
  if (j >= last) j = last - 1;
  float span = C(s).lengths[j + 1] - C(s).lengths[j];
  float frac = span > 0 ? (goal - C(s).lengths[j]) / span : 0;
  float u = (static_cast<float>(j) + frac) / C(s).resolution;  // in segments
  std::size_t segs = m - 3;
  // At the very end u equals the number of segments; the cap keeps the four knots in range and
  // lets t reach 1.
  std::size_t seg = std::min(static_cast<std::size_t>(u), segs - 1);
  float t = u - static_cast<float>(seg);
  return CatmullRom(C(s).keys[seg], C(s).keys[seg + 1], C(s).keys[seg + 2], C(s).keys[seg + 3], t);
}

// Piecewise between evenly timed keys: smooth half-waves (punch) or straight lines (shake).
static Vec3 KeyOffset(const std::vector<Vec3>& keys, float progress, bool smooth) {
  if (keys.size() < 2) return Vec3(0);
  float segs = static_cast<float>(keys.size() - 1);
  float x = std::clamp(progress, 0.0f, 1.0f) * segs;
  // With 5 keys a progress of 0.375 gives x = 1.5, halfway between keys 1 and 2. At progress 1 the
  // cap keeps i + 1 inside the list.
  std::size_t i = std::min(static_cast<std::size_t>(x), keys.size() - 2);
  float f = x - static_cast<float>(i);
  if (smooth) f = 0.5f * (1.0f - std::cos(f * std::numbers::pi_v<float>));
  return Lerp(keys[i], keys[i + 1], f);
}

// Writes the value at progress p, before easing, to the target; false means the target or link is
// gone. A float's setter runs user code that may end this very tween, so callers check its
// generation before they go on using it.
bool Tweens::Apply(Slot& s, float p) {
  if (!TargetAlive(s)) return false;
  float e = s.ease == kCustomEase ? C(s).curve(p) : EaseAt(s.ease, p);
  Transform* tr = IsTransformKind(s.kind) ? &C(s).object->transform() : nullptr;
  switch (s.kind) {
    case kMove: tr->SetPosition(Lerp(C(s).from, C(s).to, e)); break;
    case kMoveLocal: tr->SetLocalPosition(Lerp(C(s).from, C(s).to, e)); break;
    case kMoveAxis: {
      // Reads the present position each time and replaces one component, so tweens on different
      // axes of one object can run together.
      Vec3 v = tr->position();
      v[C(s).axis] = Lerp(s.fFrom, s.fTo, e);
      tr->SetPosition(v);
      break;
    }
    case kMoveLocalAxis: {
      Vec3 v = tr->localPosition();
      v[C(s).axis] = Lerp(s.fFrom, s.fTo, e);
      tr->SetLocalPosition(v);
      break;
    }
    case kRotate:
    case kRotateLocal:
    case kRotateLocalBy: {
      bool world = s.kind == kRotate;
      if (C(s).mode == RotateMode::FastBeyond360) {
        // Blending the angles themselves keeps full turns: 0 to 720 goes round twice, where the
        // quaternions of both ends would be the same rotation.
        Quat q = QuatFromEuler(Lerp(C(s).from, C(s).to, e));
        world ? tr->SetRotation(q) : tr->SetLocalRotation(q);
      } else {
        // The exact end is used when both progress and ease have arrived, since slerp may leave a
        // rounding error. A custom curve that ends short of 1 still goes through slerp.
        Quat q = p >= 1 && e >= 1 ? C(s).qTo : glm::slerp(C(s).qFrom, C(s).qTo, e);
        world ? tr->SetRotation(q) : tr->SetLocalRotation(q);
      }
      break;
    }
    case kScale: tr->SetLocalScale(Lerp(C(s).from, C(s).to, e)); break;
    case kPunchScale: tr->SetLocalScale(C(s).from + KeyOffset(C(s).keys, e, true)); break;
    case kPunchPosition: tr->SetLocalPosition(C(s).from + KeyOffset(C(s).keys, e, true)); break;
    case kShakeScale: tr->SetLocalScale(C(s).from + KeyOffset(C(s).keys, e, false)); break;
    case kShakePosition: tr->SetLocalPosition(C(s).from + KeyOffset(C(s).keys, e, false)); break;
    case kJump:
    case kJumpLocal: {
      // The hops are even in time; the way from start to end follows the ease.
      float u = std::clamp(p, 0.0f, 1.0f) * static_cast<float>(C(s).jumps);
      float f = u - std::floor(u);
      // A parabola that is 0 at both ends of a hop and reaches `power` in its middle. With 2
      // jumps, p = 0.25 gives u = 0.5, the top of the first hop.
      float rise = p >= 1 ? 0 : C(s).power * 4 * f * (1 - f);
      Vec3 v = Lerp(C(s).from, C(s).to, e) + Vec3(0, rise, 0);
      s.kind == kJump ? tr->SetPosition(v) : tr->SetLocalPosition(v);
      break;
    }
    case kPath: tr->SetPosition(PathPoint(s, e)); break;
    case kPathLocal: tr->SetLocalPosition(PathPoint(s, e)); break;
    case kAnchorX: static_cast<UiRect*>(C(s).component.get())->anchoredPosition.x = Lerp(s.fFrom, s.fTo, e); break;
    case kAnchorPos:
      static_cast<UiRect*>(C(s).component.get())->anchoredPosition = Vec2(Lerp(C(s).from, C(s).to, e));
      break;
    case kFade: static_cast<FadingGroup*>(C(s).component.get())->alpha = Lerp(s.fFrom, s.fTo, e); break;
    case kCounter: {
      // Only the way covered is rounded: from 10 to 20 at 0.26 it is 2.6, so 13 is shown. At 1 the
      // result is exactly countTo.
      const long v =
          static_cast<long>(C(s).countFrom + std::llround(static_cast<double>(C(s).countTo - C(s).countFrom) * e));
      if (!C(s).shownOnce || v != C(s).lastShown) {
        char buf[24];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
        (void)ec;
        static_cast<Text*>(C(s).component.get())->SetText(std::string(buf, end));
        C(s).lastShown = v;
        C(s).shownOnce = true;
      }
      break;
    }
    case kFloat:
      if (s.setter) s.setter(Lerp(s.fFrom, s.fTo, e));
      break;
    case kCall:
    case kSequence: break;
  }
  return true;
}

// Progress of a plain tween at (loop, time in loop); a yoyo plays odd loops backwards.
static float ProgressAt(int loopType, int loop, float time, float duration) {
  // A duration of 0 counts as finished and avoids the division. In a yoyo, a quarter of the way
  // into loop 1 gives 0.75.
  float p = duration > 0 ? std::clamp(time / duration, 0.0f, 1.0f) : 1.0f;
  return loopType == static_cast<int>(LoopType::Yoyo) && (loop & 1) ? 1 - p : p;
}

// Brings the steps from the cursor to (loop, t) by passing through every loop boundary in between,
// so no step is left half applied. With length 2 and restarting loops, going from 1.5 in loop 0 to
// 0.3 in loop 1 moves to 2, back to 0 and on to 0.3. False means that a step failed or the
// sequence has ended.
bool Tweens::SeekSequence(Slot& q, int loop, float t) {
  const std::uint32_t gen = q.generation;
  float L = C(q).seqLength;
  bool yoyo = q.loopType == LoopType::Yoyo;
  auto eff = [&](int lp, float tt) { return yoyo && (lp & 1) ? L - tt : tt; };
  auto move = [&](float to) {
    bool ok = MoveSequence(q, C(q).cursor, to);
    // A step's action may have killed the sequence during the move. The cursor is written only
    // while the slot still belongs to it.
    if (q.live && q.generation == gen) C(q).cursor = to;
    return ok && q.live && q.generation == gen;
  };
  while (C(q).cursorLoop < loop) {
    // In a yoyo both moves go to the same end of the timeline, so the second one covers no
    // distance and nothing is rewound.
    if (!move(eff(C(q).cursorLoop, L)) || !move(eff(C(q).cursorLoop + 1, 0))) return false;
    ++C(q).cursorLoop;
  }
  while (C(q).cursorLoop > loop) {
    if (!move(eff(C(q).cursorLoop, 0)) || !move(eff(C(q).cursorLoop - 1, L))) return false;
    --C(q).cursorLoop;
  }
  return move(eff(loop, t));
}

bool Tweens::MoveSequence(Slot& q, float a, float b) {
  const std::uint32_t gen = q.generation;
  auto alive = [&] { return q.live && q.generation == gen; };
  // Taken once, so a step appended by a callback during this move is first looked at in the next
  // one.
  const std::size_t n = C(q).steps.size();
  if (b >= a) {
    for (std::size_t i = 0; i < n; ++i) {
      // A copy, because a callback may append to the sequence and so move the vector's storage.
      const Cold::Step st = C(q).steps[i];
      float end = st.start + st.length;
      // Only steps that touch the stretch from a to b are applied. One that ended before a already
      // has its final value, and one that starts after b must not read its start value yet.
      if (st.slot == kNoSlot || end < a || st.start > b) continue;
      Slot& step = At(st.slot);
      if (!ApplyStep(step, std::min(b - st.start, st.length))) return false;
      if (!alive()) return false;
      // With an end at 1, moving from 0.9 to 1.1 runs the action. A move that starts at 1 or later
      // does not run it again.
      if (a < end && b >= end && C(step).onComplete) {
        C(step).onComplete();  // a step's own end action, each time it finishes playing forwards
        if (!alive()) return false;
      }
    }
  } else {
    // Last step first: when two steps changed the same value, the earlier one then has the last
    // word and its start value is restored.
    for (std::size_t i = n; i-- > 0;) {
      const Cold::Step st = C(q).steps[i];
      float end = st.start + st.length;
      if (st.slot == kNoSlot || st.start > a || end < b) continue;
      Slot& step = At(st.slot);
      if (!step.started) continue;  // never played: nothing to rewind
      if (!ApplyStep(step, std::max(b - st.start, 0.0f))) return false;
      if (!alive()) return false;
    }
  }
  return true;
}

// Puts a step at `local` seconds after its start in the sequence, its own delay included. It
// depends on the time alone, so it serves both directions. A step that has not begun is left
// untouched during its delay, and one that has is put back to its start.
bool Tweens::ApplyStep(Slot& s, float local) {
  if (local < C(s).delay) {
    if (!s.started) return true;
    local = C(s).delay;  // inside its delay: back at its start
  }
  if (!s.started && !Begin(s)) return false;
  float p = local - C(s).delay;
  int loops = std::max(C(s).loops, 1);
  float body = s.kind == kSequence ? C(s).seqLength : s.duration;
  // At the exact end of 3 loops of 2 seconds, 6 / 2 gives loop 3; the cap makes it loop 2 with t =
  // 2, the end of the last loop and not the start of another.
  int loop = body > 0 ? std::min(static_cast<int>(p / body), loops - 1) : loops - 1;
  float t = body > 0 ? std::min(p - static_cast<float>(loop) * body, body) : 0;
  if (s.kind == kSequence) return SeekSequence(s, loop, body > 0 ? t : 0);
  return Apply(s, ProgressAt(static_cast<int>(s.loopType), loop, body > 0 ? t : 1, body));
}

// Advances one tween that is not a step. False means its target is gone and the tween is still
// live, so Advance must finish it; true also covers a tween that has ended itself or was killed by
// its own callback.
bool Tweens::StepTop(Slot& s, float dt) {
  const std::uint32_t gen = s.generation;
  auto alive = [&] { return s.live && s.generation == gen; };
  if (s.waiting) {
    float& left = C(s).delayLeft;
    left -= dt;
    if (left > 0) return TargetAlive(s);  // a target gone during the delay ends it too
    // The part of the frame beyond the delay is played: with 0.1 left and a frame of 0.25, the
    // tween starts 0.15 in.
    dt = -left;
    left = 0;
    s.waiting = false;
  }
  if (!s.started && !Begin(s)) return false;
  const int type = static_cast<int>(s.loopType);
  if (s.kind != kSequence && s.time + dt < s.duration) {
    // The common case: inside a loop.
    s.time += dt;
    return Apply(s, ProgressAt(type, s.loop, s.time, s.duration)) || !alive();
  }
  const bool endless = C(s).loops < 0;
  const int loops = std::max(C(s).loops, 1);
  if (s.kind == kSequence) {
    float L = C(s).seqLength;
    if (L <= 0) {
      if (!endless) Finish(s, true);
      return true;
    }
    s.time += dt;
    while (s.time >= L) {
      if (!endless && s.loop + 1 >= loops) {
        if (!SeekSequence(s, s.loop, L)) return alive() ? false : true;
        Finish(s, true);
        return true;
      }
      s.time -= L;
      ++s.loop;
    }
    if (!SeekSequence(s, s.loop, s.time)) return alive() ? false : true;
    // Waits until the cursor has caught up, then shifts both counts by the same even number, which
    // keeps them from growing without limit and makes SeekSequence see no jump.
    if (endless && s.loop >= 2 && C(s).cursorLoop == s.loop) {
      s.loop -= 2;  // only the parity of an endless loop count matters
      C(s).cursorLoop -= 2;
    }
    return true;
  }
  if (s.duration <= 0) {
    // Goes straight to the end of the last loop; for a yoyo of 2 loops that is the start value. An
    // endless one stays alive and is set again each frame.
    if (!Apply(s, ProgressAt(type, endless ? 0 : loops - 1, 0, 0))) return alive() ? false : true;
    if (!endless && alive()) Finish(s, true);
    return true;
  }
  s.time += dt;
  // A long frame can cover several loops. With a duration of 1, a time of 0.75 and a frame of 0.5,
  // the tween goes on 0.25 into the next loop.
  while (s.time >= s.duration) {
    if (!endless && s.loop + 1 >= loops) {
      if (!Apply(s, ProgressAt(type, s.loop, s.duration, s.duration))) return alive() ? false : true;
      if (alive()) Finish(s, true);
      return true;
    }
    s.time -= s.duration;
    s.loop = endless ? (s.loop + 1) & 1 : s.loop + 1;
  }
  if (!Apply(s, ProgressAt(type, s.loop, s.time, s.duration))) return alive() ? false : true;
  return true;
}

// The action is moved out and the slot freed before the action runs, so inside it the tween is
// already inactive and new ones can be made. Whether the target lives must be asked first. A tween
// whose target is gone ends without its action.
void Tweens::Finish(Slot& s, bool runAction) {
  bool quiet = !TargetAlive(s);
  std::function<void()> action = std::move(C(s).onComplete);
  C(s).onComplete = nullptr;
  Free(s);
  if (runAction && !quiet && action) action();
}

// Steps every tween once and packs the list in the same pass. `kept` never passes i, so the write
// cannot overtake the read, and order is preserved.
void Tweens::Advance(float dt, float unscaledDt) {
  ++busy_;
  // Tweens made since the last advance join now; those made from here on wait a frame.
  active_.insert(active_.end(), pending_.begin(), pending_.end());
  pending_.clear();
  std::size_t kept = 0;
  const std::size_t n = active_.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Entry e = active_[i];
    Slot& s = At(e.slot);
    // Drops entries whose tween was freed, whose slot has a new user, or which became a step of a
    // sequence since they were queued.
    if (!s.live || s.generation != e.generation || s.isStep) continue;
    if (!s.paused && !StepTop(s, s.unscaled ? unscaledDt : dt)) {
      // StepTop may have failed after the slot was freed, so the generation is checked before the
      // tween is finished without its action.
      if (s.live && s.generation == e.generation) Finish(s, false);  // target gone
    }
    if (s.live && s.generation == e.generation) active_[kept++] = e;
  }
  active_.resize(kept);
  --busy_;
  FlushRetired();
}

// Jumps to the end state and runs the end action. A tween that has not begun, even one in its
// delay, begins first so that its start values exist. A sequence is sought through the loops it
// has left, which also runs the end actions of the steps it passes.
void Tweens::CompleteTop(Slot& s) {
  if (C(s).loops < 0) return;  // an endless tween has no end to jump to
  ++busy_;
  const std::uint32_t gen = s.generation;
  auto alive = [&] { return s.live && s.generation == gen; };
  bool ok = s.started || Begin(s);
  if (ok) {
    C(s).delayLeft = 0;
    s.waiting = false;
    int last = std::max(C(s).loops, 1) - 1;
    if (s.kind == kSequence) ok = SeekSequence(s, last, C(s).seqLength);
    else if (s.kind != kCall) ok = Apply(s, ProgressAt(static_cast<int>(s.loopType), last, 1, 0));
  }
  if (alive()) Finish(s, ok);
  --busy_;
  FlushRetired();
}

// Puts the target back to the start values read by Begin, without reading them anew, then waits
// out the full delay again. A tween that has not begun has nothing to put back and only gets its
// delay reset.
void Tweens::RestartTop(Slot& s) {
  ++busy_;
  const std::uint32_t gen = s.generation;
  s.paused = false;
  bool ok = true;
  if (s.started) {
    if (s.kind == kSequence) {
      ok = SeekSequence(s, 0, 0);
    } else if (s.kind != kCall) {
      ok = Apply(s, ProgressAt(static_cast<int>(s.loopType), 0, 0, s.duration));
    }
  }
  // A setter or a step's action may have killed the tween while it was being put back; its slot is
  // then left alone.
  if (s.live && s.generation == gen) {
    if (!ok) {
      Finish(s, false);
    } else {
      s.loop = 0;
      s.time = 0;
      C(s).delayLeft = C(s).delay;
      s.waiting = C(s).delay > 0;
    }
  }
  --busy_;
  FlushRetired();
}

// Returns how many tweens ended. With `complete` they jump to their end and run their actions,
// except endless ones, which are just freed. Steps are skipped, as they end with their sequence.
// Raising busy_ keeps slots from being reused while the lists are walked.
int Tweens::KillById(int id, bool complete) {
  ++busy_;
  int count = 0;
  // Only the tweens alive now: tweens made by end actions during this call are left alone.
  const std::size_t na = active_.size(), np = pending_.size();
  for (std::size_t k = 0; k < na + np; ++k) {
    const Entry e = k < na ? active_[k] : pending_[k - na];
    // Looked up anew for each entry, because an earlier end action may have killed this tween. An
    // entry met twice is counted once for the same reason.
    Slot* s = Live(e.slot, e.generation);
    if (!s || s->isStep || C(*s).id != id) continue;
    ++count;
    if (complete && C(*s).loops >= 0) CompleteTop(*s);
    else Free(*s);
  }
  --busy_;
  FlushRetired();
  return count;
}

}  // namespace platform
