#include "platform/physics_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include <LinearMath/btAlignedAllocator.h>

namespace platform::physics_memory {

namespace {

// Blocks of 32 B << k. A block keeps its class in a 16-byte header in front of it, so blocks stay
// 16-byte aligned, which is all Bullet asks for its SIMD types.
constexpr int kClasses = 26;  // up to 1 GiB
constexpr std::size_t kHeader = 16;
constexpr std::size_t kAlign = 16;
// The first chunk: the stress load's working set (fireballs by the thousand, their pairs) with
// room to spare; a chunk taken later is as large again, or as large as one block needs.
constexpr std::size_t kFirstChunk = std::size_t(16) << 20;

struct Header {
  std::uint32_t sizeClass;
  std::uint32_t offset;  // from the block's start to the pointer handed out (over-aligned asks)
  std::uint64_t magic;
};
constexpr std::uint64_t kMagic = 0x626c617a656d656dull;

struct Heap {
  std::mutex lock;
  void* free[kClasses] = {};  // each free block's first word links to the next
  char* bump = nullptr;
  char* end = nullptr;
  std::vector<char*> chunks;  // kept for the process's life: blocks in them may be in use to the end
  Figures figures;
};

Heap& TheHeap() {
  // Made once and never destroyed: blocks may be freed while the process ends.
  static Heap* heap = new Heap;
  return *heap;
}

std::size_t ClassSize(int c) { return std::size_t(32) << c; }

int ClassOf(std::size_t bytes) {
  int c = 0;
  while (c < kClasses && ClassSize(c) < bytes) ++c;
  return c;
}

void TakeChunk(Heap& h, std::size_t atLeast) {
  const std::size_t size = std::max(kFirstChunk, atLeast + kAlign);
  char* chunk = static_cast<char*>(std::malloc(size));
  if (!chunk) throw std::bad_alloc();
  h.chunks.push_back(chunk);
  // What was left of the previous chunk goes unused: it is smaller than the block asked for.
  h.bump = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(chunk) + kAlign - 1) & ~(kAlign - 1));
  h.end = chunk + size;
  h.figures.reserved += size;
  ++h.figures.chunks;
}

void* Allocate(std::size_t bytes, int alignment) {
  const std::size_t align = std::max<std::size_t>(kAlign, std::size_t(alignment));
  const std::size_t need = kHeader + bytes + (align - kAlign);
  const int c = ClassOf(need);
  if (c >= kClasses) return nullptr;
  Heap& h = TheHeap();
  std::lock_guard<std::mutex> guard(h.lock);
  char* block = static_cast<char*>(h.free[c]);
  if (block) {
    h.free[c] = *reinterpret_cast<void**>(block);
  } else {
    if (std::size_t(h.end - h.bump) < ClassSize(c)) TakeChunk(h, ClassSize(c));
    block = h.bump;
    h.bump += ClassSize(c);
  }
  h.figures.inUse += ClassSize(c);
  h.figures.peak = std::max(h.figures.peak, h.figures.inUse);
  char* user = block + kHeader;
  user = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(user) + align - 1) & ~(align - 1));
  auto* header = reinterpret_cast<Header*>(user - kHeader);
  header->sizeClass = std::uint32_t(c);
  header->offset = std::uint32_t(user - block);
  header->magic = kMagic;
  return user;
}

void Free(void* p) {
  if (!p) return;
  auto* header = reinterpret_cast<Header*>(static_cast<char*>(p) - kHeader);
  if (header->magic != kMagic) {
    // Made by the library's own allocator before the hooks were in: its block keeps the pointer
    // malloc gave just in front of it.
    std::free(static_cast<void**>(p)[-1]);
    return;
  }
  const int c = int(header->sizeClass);
  char* block = static_cast<char*>(p) - header->offset;
  header->magic = 0;
  Heap& h = TheHeap();
  std::lock_guard<std::mutex> guard(h.lock);
  *reinterpret_cast<void**>(block) = h.free[c];
  h.free[c] = block;
  h.figures.inUse -= ClassSize(c);
}

void* AllocateAligned(std::size_t bytes, int alignment) { return Allocate(bytes, alignment); }
void* AllocatePlain(std::size_t bytes) { return Allocate(bytes, int(kAlign)); }

}  // namespace

void Install() {
  static std::once_flag once;
  std::call_once(once, [] {
    Heap& h = TheHeap();
    {
      std::lock_guard<std::mutex> guard(h.lock);
      TakeChunk(h, 0);
    }
    btAlignedAllocSetCustomAligned(AllocateAligned, Free);
    btAlignedAllocSetCustom(AllocatePlain, Free);
  });
}

Figures Read() {
  Heap& h = TheHeap();
  std::lock_guard<std::mutex> guard(h.lock);
  return h.figures;
}

}  // namespace platform::physics_memory
