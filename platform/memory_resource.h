// The polymorphic memory resources the scene keeps its storage with. A standard library that
// lacks <memory_resource> (the browser toolchain's libc++ 13) gets the few parts the runtime uses
// under the standard names: memory_resource, polymorphic_allocator, pmr::vector and an
// unsynchronized_pool_resource that keeps freed blocks by size class for reuse.
#pragma once

#if __has_include(<memory_resource>)
#include <memory_resource>
#else
#include <cstddef>
#include <new>
#include <vector>

namespace std::pmr {

class memory_resource {
 public:
  virtual ~memory_resource() = default;
  void* allocate(size_t bytes, size_t alignment = alignof(max_align_t)) { return do_allocate(bytes, alignment); }
  void deallocate(void* p, size_t bytes, size_t alignment = alignof(max_align_t)) {
    do_deallocate(p, bytes, alignment);
  }
  bool is_equal(const memory_resource& other) const noexcept { return do_is_equal(other); }

 private:
  virtual void* do_allocate(size_t bytes, size_t alignment) = 0;
  virtual void do_deallocate(void* p, size_t bytes, size_t alignment) = 0;
  virtual bool do_is_equal(const memory_resource& other) const noexcept = 0;
};

inline bool operator==(const memory_resource& a, const memory_resource& b) noexcept {
  return &a == &b || a.is_equal(b);
}
inline bool operator!=(const memory_resource& a, const memory_resource& b) noexcept { return !(a == b); }

class new_delete_memory_resource final : public memory_resource {
 private:
  void* do_allocate(size_t bytes, size_t alignment) override { return ::operator new(bytes, align_val_t(alignment)); }
  void do_deallocate(void* p, size_t, size_t alignment) override { ::operator delete(p, align_val_t(alignment)); }
  bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }
};

inline memory_resource* new_delete_resource() noexcept {
  static new_delete_memory_resource resource;
  return &resource;
}
inline memory_resource* get_default_resource() noexcept { return new_delete_resource(); }

template <class T>
class polymorphic_allocator {
 public:
  using value_type = T;
  polymorphic_allocator() noexcept : resource_(get_default_resource()) {}
  polymorphic_allocator(memory_resource* resource) noexcept : resource_(resource) {}  // NOLINT: implicit as in std
  polymorphic_allocator(const polymorphic_allocator&) = default;
  template <class U>
  polymorphic_allocator(const polymorphic_allocator<U>& other) noexcept : resource_(other.resource()) {}
  polymorphic_allocator& operator=(const polymorphic_allocator&) = delete;

  T* allocate(size_t n) { return static_cast<T*>(resource_->allocate(n * sizeof(T), alignof(T))); }
  void deallocate(T* p, size_t n) { resource_->deallocate(p, n * sizeof(T), alignof(T)); }
  memory_resource* resource() const noexcept { return resource_; }
  // A copied container takes the default resource, as in the standard.
  polymorphic_allocator select_on_container_copy_construction() const { return polymorphic_allocator(); }

 private:
  memory_resource* resource_;
};

template <class T, class U>
bool operator==(const polymorphic_allocator<T>& a, const polymorphic_allocator<U>& b) noexcept {
  return *a.resource() == *b.resource();
}
template <class T, class U>
bool operator!=(const polymorphic_allocator<T>& a, const polymorphic_allocator<U>& b) noexcept {
  return !(a == b);
}

template <class T>
using vector = std::vector<T, polymorphic_allocator<T>>;

struct pool_options {
  size_t max_blocks_per_chunk = 0;
  size_t largest_required_pool_block = 0;
};

// Blocks up to the largest pool block come in power-of-two size classes; a freed block goes on
// its class's list and is handed out again before the upstream is asked. Larger blocks, and
// alignments past the fundamental one, go straight to the upstream. Blocks still out when the
// resource goes are left to their owners.
class unsynchronized_pool_resource : public memory_resource {
 public:
  explicit unsynchronized_pool_resource(const pool_options& options, memory_resource* upstream = get_default_resource())
      : largest_(options.largest_required_pool_block ? options.largest_required_pool_block : size_t(4096)),
        upstream_(upstream) {}
  unsynchronized_pool_resource(const unsynchronized_pool_resource&) = delete;
  unsynchronized_pool_resource& operator=(const unsynchronized_pool_resource&) = delete;
  ~unsynchronized_pool_resource() override { release(); }

  // Gives the kept free blocks back to the upstream.
  void release() {
    for (int c = 0; c < kClasses; ++c) {
      while (FreeBlock* b = free_[c]) {
        free_[c] = b->next;
        upstream_->deallocate(b, ClassSize(c), alignof(max_align_t));
      }
    }
  }
  memory_resource* upstream_resource() const { return upstream_; }

 private:
  struct FreeBlock {
    FreeBlock* next;
  };
  static constexpr int kClasses = 32;
  static constexpr size_t kSmallest = alignof(max_align_t) > sizeof(FreeBlock) ? alignof(max_align_t) : sizeof(FreeBlock);
  static size_t ClassSize(int c) { return kSmallest << c; }
  // The size class of a request, or -1 for one the pools do not keep.
  int ClassOf(size_t bytes, size_t alignment) const {
    if (bytes > largest_ || alignment > alignof(max_align_t)) return -1;
    int c = 0;
    while (c < kClasses && ClassSize(c) < bytes) ++c;
    return c < kClasses ? c : -1;
  }

  void* do_allocate(size_t bytes, size_t alignment) override {
    const int c = ClassOf(bytes, alignment);
    if (c < 0) return upstream_->allocate(bytes, alignment);
    if (FreeBlock* b = free_[c]) {
      free_[c] = b->next;
      return b;
    }
    return upstream_->allocate(ClassSize(c), alignof(max_align_t));
  }
  void do_deallocate(void* p, size_t bytes, size_t alignment) override {
    const int c = ClassOf(bytes, alignment);
    if (c < 0) {
      upstream_->deallocate(p, bytes, alignment);
      return;
    }
    free_[c] = new (p) FreeBlock{free_[c]};
  }
  bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }

  size_t largest_;
  memory_resource* upstream_;
  FreeBlock* free_[kClasses] = {};
};

}  // namespace std::pmr
#endif
