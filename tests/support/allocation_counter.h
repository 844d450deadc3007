// Counts heap allocations, for tests and benchmarks that must show a path allocates nothing.
// Replaces the executable's global operator new and delete: include it in exactly one source
// file of an executable. Only the threads that turn counting on are counted (the game's): work
// that other threads do off the frame, such as the save store's commits, is not the frame's.
//
// Defined ALLOCATION_COUNTER_MALLOC before the include, it counts at the C level instead: malloc,
// calloc, realloc and the aligned allocations (operator new among them, and libraries written in
// C or with allocators of their own). That needs glibc's own entry points and no sanitizer, which
// brings its own malloc; elsewhere it counts operator new alone (`countsMalloc` says which).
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
// Called for every allocation of every thread when set, counted or not: a test's probe of what
// other threads do. Not called again for what it allocates itself.
inline std::atomic<void (*)()> onAnyAllocation{nullptr};

#if defined(ALLOCATION_COUNTER_MALLOC) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
#define ALLOCATION_COUNTER_AT_MALLOC 1
inline constexpr bool countsMalloc = true;
#else
inline constexpr bool countsMalloc = false;
#endif

inline void Count(std::size_t n) {
  if (auto probe = onAnyAllocation.load(std::memory_order_relaxed); probe && !inHook) {
    inHook = true;
    probe();
    inHook = false;
  }
  if (counting && !inHook) {
    ++count;
    if (onAllocation) {
      inHook = true;
      onAllocation(n);
      inHook = false;
    }
  }
}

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
#if !defined(ALLOCATION_COUNTER_AT_MALLOC)
  allocation_counter::Count(n);  // else malloc counts it
#endif
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

#if defined(ALLOCATION_COUNTER_AT_MALLOC)
// glibc's allocator under its own names; the executable's definitions stand in for every
// library's calls of the public ones.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) {
  allocation_counter::Count(n);
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
  allocation_counter::Count(n * size);
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
  allocation_counter::Count(n);
  return __libc_realloc(p, n);
}
void* memalign(std::size_t alignment, std::size_t n) {
  allocation_counter::Count(n);
  return __libc_memalign(alignment, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) {
  allocation_counter::Count(n);
  return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
  allocation_counter::Count(n);
  void* p = __libc_memalign(alignment, n);
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}
void free(void* p) { __libc_free(p); }
}
#endif
