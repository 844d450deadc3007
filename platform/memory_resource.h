// The polymorphic memory resources the scene keeps its objects in. The browser build's standard
// library (libc++ 13) has them only as experimental, and without the pool resource: there a
// plain resource over the heap stands in, with the same interface.
#pragma once

#include <cstddef>
#include <new>

#if !defined(__EMSCRIPTEN__)
#include <memory_resource>
#include <vector>

namespace platform::pmr {
using std::pmr::memory_resource;
using std::pmr::pool_options;
using std::pmr::unsynchronized_pool_resource;
template <class T>
using vector = std::pmr::vector<T>;
}  // namespace platform::pmr

#else
#include <experimental/memory_resource>
#include <experimental/vector>

namespace platform::pmr {
using std::experimental::pmr::memory_resource;
template <class T>
using vector = std::experimental::pmr::vector<T>;

struct pool_options {
  std::size_t max_blocks_per_chunk = 0;
  std::size_t largest_required_pool_block = 0;
};

class unsynchronized_pool_resource : public memory_resource {
 public:
  explicit unsynchronized_pool_resource(const pool_options&) {}

 private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    return ::operator new(bytes, std::align_val_t(alignment));
  }
  void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override {
    ::operator delete(p, bytes, std::align_val_t(alignment));
  }
  bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }
};
}  // namespace platform::pmr
#endif
