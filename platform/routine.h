// Routines: work spread over frames, written as C++20 coroutines.
//
//   Routine Blink(...) { for (;;) { ...; co_await WaitForSeconds(0.5f); } }
//   component.StartRoutine(Blink(...));
//
// A routine runs at once up to its first wait. Waits:
//   co_await NextFrame{};          resumes at step 5 of the next frame
//   co_await WaitForSeconds(s);    resumes at step 5 once s seconds of frame time have passed
//                                  (counted from the next frame); WaitForSeconds::Realtime(s)
//                                  counts unscaled time. A wait object may be made once and
//                                  awaited again and again: awaiting allocates nothing.
//   co_await WaitForEndOfFrame{};  resumes at step 9 of the current frame
// A routine stops when it returns, when its owner stops all its routines, and when the owner's
// object stops being active in the hierarchy.
// A routine that is a component's member (or takes a component as its first parameter) lives in
// a frame kept for reuse by its world's runner: starting one during play allocates nothing once
// a few of its size have run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>
#include "platform/coroutine.h"

namespace platform {

class Component;
class RoutineRunner;

enum class WaitKind : std::uint8_t { None, NextFrame, Seconds, RealSeconds, EndOfFrame };

// Coroutine frames for reuse, by size class; frames above the largest class go to the heap.
class RoutineFrames {
 public:
  RoutineFrames() = default;
  RoutineFrames(const RoutineFrames&) = delete;
  RoutineFrames& operator=(const RoutineFrames&) = delete;
  ~RoutineFrames();
  void* Allocate(std::size_t n);
  void Free(void* block, std::size_t n) noexcept;
  // Blocks kept for reuse.
  std::size_t kept() const;

  static constexpr std::size_t kClassSize = 64;
  static constexpr std::size_t kClasses = 16;  // up to 1 KiB
  static constexpr std::size_t kBatch = 8;     // blocks of one class taken from the heap at once

 private:
  std::array<void*, kClasses> free_{};  // kept blocks of each class, linked through themselves
  std::array<std::size_t, kClasses> kept_{};
  void* chunks_ = nullptr;  // every chunk taken, linked through their headers
};

// The frames of the component's world (defined with the world).
RoutineFrames& RoutineFramesOf(const Component& owner);

struct NextFrame {};
struct WaitForEndOfFrame {};
struct WaitForSeconds {
  explicit WaitForSeconds(float s, bool realtime = false) : seconds(s), realtime(realtime) {}
  static WaitForSeconds Realtime(float s) { return WaitForSeconds(s, true); }
  float seconds;
  bool realtime;
};

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    float remaining = 0;
    std::uint64_t suspendFrame = 0;
    std::uint64_t suspendPass = 0;
    RoutineRunner* runner = nullptr;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    // Each frame starts with a header naming the frames it came from (null: the heap).
    template <class... Args>
    static void* operator new(std::size_t n, const Component& self, Args&...) {
      return Allocate(n, &RoutineFramesOf(self));
    }
    static void* operator new(std::size_t n) { return Allocate(n, nullptr); }
    static void operator delete(void* frame, std::size_t n) noexcept;
    static void* Allocate(std::size_t n, RoutineFrames* frames);
    static constexpr std::size_t kHeader = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

    struct Awaiter {
      promise_type* p;
      WaitKind kind;
      float seconds;
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<>) noexcept;
      void await_resume() const noexcept {}
    };
    Awaiter await_transform(NextFrame) { return {this, WaitKind::NextFrame, 0}; }
    Awaiter await_transform(WaitForEndOfFrame) { return {this, WaitKind::EndOfFrame, 0}; }
    Awaiter await_transform(const WaitForSeconds& w) {
      return {this, w.realtime ? WaitKind::RealSeconds : WaitKind::Seconds, w.seconds};
    }
  };
  using handle_type = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  handle_type release() { return std::exchange(h_, {}); }

 private:
  explicit Routine(handle_type h) : h_(h) {}
  handle_type h_;
};

// Keeps every running routine and resumes them at the frame's steps 5 and 9.
class RoutineRunner {
 public:
  RoutineRunner() { entries_.reserve(kEntriesReserved); }
  RoutineRunner(const RoutineRunner&) = delete;
  ~RoutineRunner();

  // Frame step 0: waits made from now on belong to this frame.
  void BeginFrame(std::uint64_t frame) { frame_ = frame; }
  void Start(Component* owner, Routine routine);
  void StopOwnedBy(const Component* owner);
  // Step 5: routines waiting for a frame or for seconds.
  void ResumeFrameWaits(std::uint64_t frame, float dt, float unscaledDt);
  // Step 9: routines waiting for the end of the frame.
  void ResumeEndOfFrameWaits();
  std::size_t count() const;
  std::uint64_t currentFrame() const { return frame_; }
  std::uint64_t currentPass() const { return pass_; }
  RoutineFrames& frames() { return frames_; }

 private:
  struct Entry {
    Routine::handle_type h;
    const Component* owner;
    bool running = false;
    bool dead = false;
  };
  // Room for the routines of a level and those restarted beside them before the dead are swept
  // (a rebuild switches every pool off and on in one frame), so a rebuild does not grow the list.
  static constexpr std::size_t kEntriesReserved = 256;
  void Resume(std::size_t index);
  void Compact();
  RoutineFrames frames_;  // first: outlives the routines below, whose frames return to it
  std::vector<Entry> entries_;
  std::uint64_t frame_ = 0;
  std::uint64_t pass_ = 0;
  int depth_ = 0;
};

}  // namespace platform
