// Counts heap allocations, for tests and benchmarks that must show a path allocates nothing.
// Replaces the executable's global operator new and delete: include it in exactly one source
// file of an executable. Only the threads that turn counting on are counted (the game's): work
// that other threads do off the frame, such as the save store's commits, is not the frame's.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace allocation_counter {

inline thread_local bool counting = false;
inline std::atomic<long> count{0};

// Called for each counted allocation when set: a tracer of where allocations come from. It is
// not called again for what it allocates itself.
inline void (*onAllocation)(std::size_t bytes) = nullptr;
inline thread_local bool inHook = false;

// Counts from zero while it lives.
class Scope {
 public:
  Scope() {
    count = 0;
    counting = true;
  }
  ~Scope() { counting = false; }
  Scope(const Scope&) = delete;
  long allocations() const { return count; }
};

// Counting stops while it lives (work that a test leaves out of its count on purpose).
class Pause {
 public:
  Pause() : was_(counting) { counting = false; }
  ~Pause() { counting = was_; }
  Pause(const Pause&) = delete;

 private:
  bool was_;
};

}  // namespace allocation_counter

// Both sides use malloc and free, so the pair matches.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  if (allocation_counter::counting && !allocation_counter::inHook) {
    ++allocation_counter::count;
    if (allocation_counter::onAllocation) {
      allocation_counter::inHook = true;
      allocation_counter::onAllocation(n);
      allocation_counter::inHook = false;
    }
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
