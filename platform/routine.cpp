/*
 * Runs coroutines across frames and recycles their memory. Start resumes a routine to its first
 * wait, where the awaiter stamps the promise with the wait's kind and the current frame and pass;
 * the two resume passes read those stamps to decide who is due. Entries are only marked dead while
 * routines run and are swept later, so indices stay valid during nested starts and stops.
 */
#include "platform/routine.h"

#include <algorithm>
#include <new>

#include "platform/world.h"

namespace platform {

namespace {
// Rounds up to 64-byte steps, counted from 0: 64 bytes give class 0, 65 give class 1, 1024 give
// class 15, and 1025 give 16, which is past the last class and goes to the heap.
std::size_t ClassOf(std::size_t n) { return (n + RoutineFrames::kClassSize - 1) / RoutineFrames::kClassSize - 1; }
}  // namespace

// Blocks are never released singly, only with their chunk, so no frame from here may still be in
// use.
RoutineFrames::~RoutineFrames() {
  while (chunks_) {
    void* next = *static_cast<void**>(chunks_);
    ::operator delete(chunks_);
    chunks_ = next;
  }
}

void* RoutineFrames::Allocate(std::size_t n) {
  const std::size_t c = ClassOf(n);
  if (c >= kClasses) return ::operator new(n);
  if (!free_[c]) {
    // A batch at a time, carved from one chunk behind a header that links the chunks: a new
    // peak of routines in flight rarely needs the heap.
    const std::size_t size = (c + 1) * kClassSize;
    // The header takes a whole 64 bytes though it holds one pointer, which keeps the blocks behind
    // it aligned. Class 2 takes 64 + 8 * 192 = 1600 bytes.
    auto* chunk = static_cast<std::byte*>(::operator new(kClassSize + kBatch * size));
    *reinterpret_cast<void**>(chunk) = chunks_;
    chunks_ = chunk;
    // Runs backwards so that the list hands out the lowest address first.
    for (std::size_t i = kBatch; i-- > 0;) Free(chunk + kClassSize + i * size, size);
  }
  void* block = free_[c];
  free_[c] = *static_cast<void**>(block);
  --kept_[c];
  return block;
}

// `n` must be the size passed to Allocate, since the class is worked out from it again.
void RoutineFrames::Free(void* block, std::size_t n) noexcept {
  const std::size_t c = ClassOf(n);
  if (c >= kClasses) return ::operator delete(block);
  // The list runs through the kept blocks themselves, so keeping one never allocates.
  *static_cast<void**>(block) = free_[c];
  free_[c] = block;
  ++kept_[c];
}

std::size_t RoutineFrames::kept() const {
  std::size_t n = 0;
  for (std::size_t k : kept_) n += k;
  return n;
}

RoutineFrames& RoutineFramesOf(const Component& owner) { return owner.world().routines().frames(); }

void* Routine::promise_type::Allocate(std::size_t n, RoutineFrames* frames) {
  // The header is as wide as the default new alignment, so the coroutine frame after it stays
  // aligned.
  const std::size_t total = n + kHeader;
  void* block = frames ? frames->Allocate(total) : ::operator new(total);
  *static_cast<RoutineFrames**>(block) = frames;
  return static_cast<std::byte*>(block) + kHeader;
}

void Routine::promise_type::operator delete(void* frame, std::size_t n) noexcept {
  void* block = static_cast<std::byte*>(frame) - kHeader;
  RoutineFrames* frames = *static_cast<RoutineFrames**>(block);
  // The header's size is added back to reach the class the block was taken from.
  if (frames) frames->Free(block, n + kHeader);
  else ::operator delete(block);
}

void Routine::promise_type::Awaiter::await_suspend(std::coroutine_handle<>) noexcept {
  p->wait = kind;
  p->remaining = seconds;
  if (p->runner) {
    p->suspendFrame = p->runner->currentFrame();
    p->suspendPass = p->runner->currentPass();
  }
}

RoutineRunner::~RoutineRunner() {
  for (auto& e : entries_)
    if (!e.dead) e.h.destroy();
}

void RoutineRunner::Start(Component* owner, Routine routine) {
  auto h = routine.release();
  if (!h) return;
  // Set before the first resume, as the first wait already needs the runner for its stamps.
  h.promise().runner = this;
  entries_.push_back({h, owner});
  Resume(entries_.size() - 1);
  if (depth_ == 0) Compact();
}

void RoutineRunner::Resume(std::size_t index) {
  auto h = entries_[index].h;
  entries_[index].running = true;
  ++depth_;
  h.resume();
  --depth_;
  // The vector may have grown during the resume: index again.
  Entry& e = entries_[index];
  e.running = false;
  if (h.done() || e.dead) {
    // The error lives in the coroutine frame, so it is copied out before destroy() and rethrown
    // once the entry is marked dead.
    std::exception_ptr error = h.promise().error;
    h.destroy();
    e.dead = true;
    if (error) std::rethrow_exception(error);
  }
}

void RoutineRunner::StopOwnedBy(const Component* owner) {
  for (auto& e : entries_) {
    if (e.dead || e.owner != owner) continue;
    if (e.running) {
      e.dead = true;  // destroyed when it suspends
    } else {
      e.h.destroy();
      e.dead = true;
    }
  }
}

void RoutineRunner::ResumeFrameWaits(std::uint64_t frame, float dt, float unscaledDt) {
  frame_ = frame;
  ++pass_;
  // Routines started during the pass land past `n` and are not visited in it.
  const std::size_t n = entries_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (entries_[i].dead || entries_[i].running) continue;
    auto& p = entries_[i].h.promise();
    if (p.suspendFrame >= frame) continue;  // suspended during this frame: next frame
    bool due = false;
    switch (p.wait) {
      case WaitKind::NextFrame: due = true; break;
      case WaitKind::Seconds:
        // With a frame time of 0.25, a 0.5 s wait made in frame 10 is skipped in that frame, drops
        // to 0.25 in frame 11 and resumes in frame 12.
        p.remaining -= dt;
        due = p.remaining <= 0;
        break;
      case WaitKind::RealSeconds:
        p.remaining -= unscaledDt;
        due = p.remaining <= 0;
        break;
      default: break;
    }
    if (due) Resume(i);
  }
  Compact();
}

void RoutineRunner::ResumeEndOfFrameWaits() {
  const std::uint64_t pass = ++pass_;
  const std::size_t n = entries_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (entries_[i].dead || entries_[i].running) continue;
    auto& p = entries_[i].h.promise();
    // A routine that reaches this wait during step 5 carries that pass's number, which is lower,
    // so it resumes in the same frame.
    if (p.wait == WaitKind::EndOfFrame && p.suspendPass < pass) Resume(i);
  }
  Compact();
}

void RoutineRunner::Compact() {
  // Erasing shifts indices that a Resume further up the stack still uses.
  if (depth_ != 0) return;
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.dead; }),
                 entries_.end());
}

std::size_t RoutineRunner::count() const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.dead; }));
}

}  // namespace platform
